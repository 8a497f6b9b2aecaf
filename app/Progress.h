// How far a batch of orvanta-solve has come: what is left, weighed by the sizes of the inputs not
// yet done (the small ones first would make an even share per input promise too little), bounded
// by the time limits where they are set; and the plain lines for a log (Slurm, nohup).
#ifndef ORVANTA_APP_PROGRESS_H
#define ORVANTA_APP_PROGRESS_H

#include <cstddef>
#include <string>
#include <vector>

namespace orvanta_app {

class BatchEta {
public:
    // weights: each input's size, in input order; jobs: the inputs solved at once; cap: the most
    // seconds one input can take (its variants' time limits), 0 for none.
    BatchEta(std::vector<double> weights, int jobs, double cap);
    std::size_t Count() const { return weights_.size(); }
    // The seconds left once the first done inputs took elapsed seconds; negative: nothing tells.
    double Left(std::size_t done, double elapsed) const;
    // The seconds left at most, every input left taking its cap; negative without a cap.
    double AtMost(std::size_t done) const;
    // "about 0:12 left", "about 0:12 left, at most 1:00", "at most 1:00 left", or "".
    std::string LeftText(std::size_t done, double elapsed) const;

private:
    std::vector<double> weights_;
    std::vector<double> after_;  // after_[k]: the weight of the inputs from k on
    int jobs_;
    double cap_;
};

// "M:SS", or "H:MM:SS" from an hour on.
std::string Clock(double seconds);

// The terminal's status line: "3 of 8 inputs done, 0:10 elapsed, about 0:40 left".
std::string BatchStatus(const BatchEta& eta, std::size_t done, double elapsed);

// The plain lines on a standard error that is not a terminal: "3 of 8 done, about 0:40 left" once
// the batch has run a few seconds, then at most one every few seconds, and "8 of 8 done in 1:10"
// at the end of a batch that showed any.
class PlainProgress {
public:
    explicit PlainProgress(double every = 5.0) : every_(every) {}
    // The line due at elapsed seconds, or "".
    std::string Tick(const BatchEta& eta, std::size_t done, double elapsed);
    // The last line, or "" when none was shown before.
    std::string End(const BatchEta& eta, std::size_t done, double elapsed) const;

private:
    double every_;
    double last_ = 0;
    bool shown_ = false;
};

// The weight of an input: its cells (rows times columns) as an LP text file states them in its
// first lines, else the size of its file, which grows with them; 1 for a file that cannot be seen.
double InputWeight(const std::string& path);

}  // namespace orvanta_app

#endif
