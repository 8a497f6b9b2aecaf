#include "Progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

namespace orvanta_app {

BatchEta::BatchEta(std::vector<double> weights, int jobs, double cap)
    : weights_(std::move(weights)), after_(weights_.size() + 1, 0.0), jobs_(jobs < 1 ? 1 : jobs),
      cap_(cap) {
    for (std::size_t k = weights_.size(); k-- > 0;) after_[k] = after_[k + 1] + weights_[k];
}

double BatchEta::AtMost(std::size_t done) const {
    if (cap_ <= 0 || done > weights_.size()) return -1;
    const std::size_t left = weights_.size() - done;
    const std::size_t jobs = static_cast<std::size_t>(jobs_);
    // The jobs take the inputs left in waves, each as long as the cap at the most.
    const std::size_t waves = (left + jobs - 1) / jobs;
    return static_cast<double>(waves) * cap_;
}

double BatchEta::Left(std::size_t done, double elapsed) const {
    if (done == 0 || done > weights_.size()) return -1;
    const double doneWeight = after_[0] - after_[done];
    if (doneWeight <= 0) return -1;
    // Each input left takes the seconds per weight of those done, but no more than its limits
    // allow (the jobs share that bound).
    const double perWeight = elapsed / doneWeight;
    double left = 0;
    for (std::size_t k = done; k < weights_.size(); ++k)
        left += cap_ > 0 ? std::min(perWeight * weights_[k], cap_ / jobs_) : perWeight * weights_[k];
    const double most = AtMost(done);
    if (most >= 0 && left > most) left = most;
    return left;
}

std::string BatchEta::LeftText(std::size_t done, double elapsed) const {
    const double left = Left(done, elapsed);
    const double most = AtMost(done);
    if (left < 0) return most < 0 ? std::string() : "at most " + Clock(most) + " left";
    std::string text = "about " + Clock(left) + " left";
    if (most >= 0 && Clock(most) != Clock(left)) text += ", at most " + Clock(most);
    return text;
}

std::string Clock(double seconds) {
    const long total = std::lround(seconds < 0 ? 0 : seconds);
    char text[48];
    if (total >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / 3600, total / 60 % 60,
                      total % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", total / 60, total % 60);
    return text;
}

std::string BatchStatus(const BatchEta& eta, std::size_t done, double elapsed) {
    std::string status = std::to_string(done) + " of " + std::to_string(eta.Count()) +
                         " inputs done, " + Clock(elapsed) + " elapsed";
    if (done < eta.Count()) {
        const std::string left = eta.LeftText(done, elapsed);
        if (!left.empty()) status += ", " + left;
    }
    return status;
}

std::string PlainProgress::Tick(const BatchEta& eta, std::size_t done, double elapsed) {
    if (elapsed < every_ || (shown_ && elapsed - last_ < every_)) return std::string();
    shown_ = true;
    last_ = elapsed;
    const std::string left = eta.LeftText(done, elapsed);
    return std::to_string(done) + " of " + std::to_string(eta.Count()) + " done" +
           (left.empty() ? std::string() : ", " + left) + "\n";
}

std::string PlainProgress::End(const BatchEta& eta, std::size_t done, double elapsed) const {
    if (!shown_) return std::string();
    return std::to_string(done) + " of " + std::to_string(eta.Count()) + " done in " +
           Clock(elapsed) + "\n";
}

namespace {

// The number after "\nKEY " in the text, or 0.
double HeaderNumber(const std::string& text, const std::string& key) {
    const std::size_t at = text.find("\n" + key + " ");
    if (at == std::string::npos) return 0;
    double value = 0;
    for (std::size_t k = at + key.size() + 2; k < text.size() && text[k] >= '0' && text[k] <= '9';
         ++k)
        value = value * 10 + (text[k] - '0');
    return value;
}

}  // namespace

double InputWeight(const std::string& path) {
    // A pipe or device is read by its job alone: reading its head here would take it away.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return 1.0;
    // The LP text file states its sizes in its first lines: its cells, rows times columns.
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(&head[0], static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    const double cells = HeaderNumber(head, "#!ROWS") * HeaderNumber(head, "#!COLUMNS");
    if (head.compare(0, 12, "# LP Problem") == 0 && cells > 0) return cells;
    // Another format: its file's size, which grows with its cells.
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error || size == 0 ? 1.0 : static_cast<double>(size);
}

}  // namespace orvanta_app
