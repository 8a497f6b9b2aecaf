// orvanta-solve's readers of MPS and LP (formats/) against the other way to be safe from the
// engine's readers: CoinUtils' CoinMpsIO and CoinLpIO in a forked child process, whose death
// becomes a refusal and which passes the model back through a pipe. Built only here, to measure.
//
//   bench_formats [--dir=FOLDER] [--rounds=N] [--fuzzed=N] [--coin-limit=S]
//
// Part 1: for the worked example (2 x 3), a sensor-network model (1000 x 1000) and a dense model
// (5000 x 5000), each written in both formats by the program's writers, each reader runs N times
// (default 3) in a fresh process of its own (this program started again), alternately; the table
// gives the least seconds of reading until the model is filled, and the peak resident memory of
// the reading process and, for CoinUtils, of its child; beside them CoinUtils' read alone in the
// process (as the cbc program reads, no model filled) and the own readers' time over it. A CoinUtils child that takes longer than
// S seconds (default 600) is stopped and shown as such.
// Part 2: N (default 300) LP files made by random edits of three valid ones, read by each reader in
// a child process: how many end without a signal (a reader still running after 10 s is stopped).
// The files go to a fresh folder below FOLDER (default: the temporary folder), removed at the end.
// Figures: bench/DECISIONS.md#standard-formats.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "CoinError.hpp"
#include "CoinLpIO.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinMpsIO.hpp"
#include "CoinPackedMatrix.hpp"
#include "Instances.h"
#include "StandardFormats.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class BenchDir {
public:
    explicit BenchDir(const fs::path& base) {
        std::random_device seed;
        path_ = base / ("orvanta-bench-formats-" + std::to_string(seed()) + std::to_string(seed()));
        if (!fs::create_directory(path_)) throw std::runtime_error("temporary directory exists");
    }
    ~BenchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    BenchDir(const BenchDir&) = delete;
    BenchDir& operator=(const BenchDir&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

bool WriteAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size) {
    char* bytes = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = read(fd, bytes, size);
        if (n <= 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The CoinUtils child: reads the file, states it as rows of 0/1 bits with their right parts and
// writes that to fd: rows, columns, then per row its right part and its words of bits; rows -1
// for a refusal. Only what a packing problem needs is checked: rows "<=", coefficients 0 or 1.
[[noreturn]] void CoinChild(const std::string& path, bool mps, int fd) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
    }
    CoinMessageHandler quiet;
    quiet.setLogLevel(0);
    int rows = -1;
    int columns = 0;
    std::vector<double> upper;
    CoinPackedMatrix byRow;
    try {
        if (mps) {
            CoinMpsIO reader;
            reader.passInMessageHandler(&quiet);
            if (reader.readMps(path.c_str(), "") == 0) {
                rows = reader.getNumRows();
                columns = reader.getNumCols();
                upper.assign(reader.getRowUpper(), reader.getRowUpper() + rows);
                byRow = *reader.getMatrixByRow();
            }
        } else {
            CoinLpIO reader;
            reader.passInMessageHandler(&quiet);
            reader.readLp(path.c_str());
            rows = reader.getNumRows();
            columns = reader.getNumCols();
            upper.assign(reader.getRowUpper(), reader.getRowUpper() + rows);
            byRow = *reader.getMatrixByRow();
        }
    } catch (const CoinError&) {
        rows = -1;
    }
    if (rows < 1 || rows > 5000 || columns < 1 || columns > 5000) rows = -1;
    const int header[2] = {rows, columns};
    WriteAll(fd, header, sizeof header);
    if (rows > 0) {
        const size_t words = (static_cast<size_t>(columns) + 63) / 64;
        std::vector<std::uint64_t> bits(words);
        for (int i = 0; i < rows; ++i) {
            std::fill(bits.begin(), bits.end(), 0);
            const CoinShallowPackedVector row = byRow.getVector(i);
            for (int k = 0; k < row.getNumElements(); ++k) {
                const int j = row.getIndices()[k];
                if (row.getElements()[k] == 1.0)
                    bits[static_cast<size_t>(j) / 64] |= 1ull << (j % 64);
            }
            const double right = upper[static_cast<size_t>(i)];
            const int part = right >= 0 && right <= 2147483647.0 ? static_cast<int>(right) : 0;
            WriteAll(fd, &part, sizeof part);
            WriteAll(fd, bits.data(), words * sizeof(std::uint64_t));
        }
    }
    close(fd);
    _exit(0);
}

double PeakMegabytes(const rusage& usage) { return static_cast<double>(usage.ru_maxrss) / 1024.0; }

// Reads the file through a forked CoinUtils child into the model; a child that dies, or sends
// something else than a model, is a refusal. limit: seconds before the child is stopped.
bool ReadThroughChild(const std::string& path, bool mps, OVMathModel& model, double limit,
                      bool& stopped) {
    int ends[2];
    if (pipe(ends) != 0) return false;
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        alarm(static_cast<unsigned>(limit));
        CoinChild(path, mps, ends[1]);
    }
    close(ends[1]);
    bool read = false;
    int header[2] = {0, 0};
    if (child > 0 && ReadAll(ends[0], header, sizeof header) && header[0] > 0) {
        const size_t words = (static_cast<size_t>(header[1]) + 63) / 64;
        std::vector<std::uint64_t> bits(words);
        model.SetNbOfRows(header[0]);
        model.SetNbOfColumns(header[1]);
        read = true;
        for (int i = 0; read && i < header[0]; ++i) {
            int part = 0;
            read = ReadAll(ends[0], &part, sizeof part) &&
                   ReadAll(ends[0], bits.data(), words * sizeof(std::uint64_t));
            if (part > 0) model.SetRightPartValue(i, part);
            for (size_t w = 0; read && w < words; ++w)
                for (std::uint64_t b = bits[w]; b != 0; b &= b - 1)
                    model.SetMatrixValue(i, static_cast<int>(w * 64) + __builtin_ctzll(b), 1);
        }
    }
    close(ends[0]);
    int status = 0;
    if (child > 0) waitpid(child, &status, 0);
    stopped = WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) read = false;
    if (!read) model.RemoveAll();
    return read;
}

// The measured process: reads the file one way, prints seconds, whether it was read, the model's
// size, its own peak memory and, for CoinUtils, the child's.
int ReadOnce(const std::string& way, const std::string& path, double limit) {
    const bool mps = orvanta_formats::IsMpsName(path);
    OVMathModel model;
    const Clock::time_point start = Clock::now();
    bool read = false;
    bool stopped = false;
    if (way == "ours") {
        std::string problem;
        read = orvanta_formats::ReadStandardFormat(path, model, problem);
    } else if (way == "coin-read") {
        // CoinUtils' read alone, in this process, as the cbc program reads: no model filled.
        CoinMessageHandler quiet;
        quiet.setLogLevel(0);
        if (mps) {
            CoinMpsIO reader;
            reader.passInMessageHandler(&quiet);
            read = reader.readMps(path.c_str(), "") == 0;
        } else {
            CoinLpIO reader;
            reader.passInMessageHandler(&quiet);
            reader.readLp(path.c_str());
            read = reader.getNumRows() > 0;
        }
    } else {
        read = ReadThroughChild(path, mps, model, limit, stopped);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("%.6f %d %d %d %d %.1f %.1f\n", seconds, read ? 1 : 0, stopped ? 1 : 0,
                model.GetNbOfRows(), model.GetNbOfColumns(), PeakMegabytes(self),
                way == "ours" ? 0.0 : PeakMegabytes(children));
    return 0;
}

struct Measured {
    double seconds = 0;
    bool read = false;
    bool stopped = false;
    int rows = 0;
    int columns = 0;
    double peak = 0;       // the reading process, MB
    double childPeak = 0;  // its CoinUtils child, MB
};

// This program started again with --read=WAY FILE, which reports its own measures.
Measured Measure(const std::string& self, const std::string& way, const std::string& path,
                 double limit) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("pipe");
    const std::string wayArgument = "--read=" + way;
    const std::string limitArgument = "--coin-limit=" + std::to_string(limit);
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        dup2(ends[1], 1);
        execl(self.c_str(), self.c_str(), wayArgument.c_str(), limitArgument.c_str(), path.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(ends[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Measured m;
    int read = 0;
    int stopped = 0;
    if (std::sscanf(text.c_str(), "%lf %d %d %d %d %lf %lf", &m.seconds, &read, &stopped, &m.rows,
                    &m.columns, &m.peak, &m.childPeak) != 7)
        throw std::runtime_error("the measured process failed on " + path);
    m.read = read != 0;
    m.stopped = stopped != 0;
    return m;
}

void WriteFile(OVMathModel& model, bool mps, const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    const orvanta_formats::TextSink sink = [&out](const char* data, size_t size) {
        return static_cast<bool>(out.write(data, static_cast<std::streamsize>(size)));
    };
    if (mps)
        orvanta_formats::WriteMps(model, true, sink);
    else
        orvanta_formats::WriteLp(model, true, sink);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Random edits of a valid LP text: cuts, copies, deletions, stray tokens and bytes.
std::string Mutated(const std::string& seed, std::mt19937_64& random) {
    static const char* const kTokens[] = {"\\", "End",        ":",      "<=",       ">=",   "=",
                                          "[",  "]",          "^",      "+",        "-",    "1e30",
                                          "\n", "Subject To", "Bounds", "Generals", "free", "-inf",
                                          "*",  "2",          "e",      " ",        "\r\n", "obj:"};
    std::string text = seed;
    const int edits = 1 + static_cast<int>(random() % 8);
    for (int e = 0; e < edits && !text.empty(); ++e) {
        const size_t at = random() % text.size();
        const size_t length = 1 + random() % 16;
        switch (random() % 6) {
            case 0: text.erase(at, length); break;
            case 1: text.insert(at, text.substr(random() % text.size(), length)); break;
            case 2:
                text.insert(at, kTokens[random() % (sizeof kTokens / sizeof kTokens[0])]);
                break;
            case 3: text[at] = static_cast<char>(random() % 256); break;
            case 4: text.resize(at); break;
            default:
                text.insert(at, std::string(1 + random() % 3, static_cast<char>(random() % 128)));
        }
    }
    return text;
}

// Reads the file in a child process one way; true when the child ended without a signal.
bool Survives(const std::string& way, const std::string& path) {
    const pid_t child = fork();
    if (child == 0) {
        alarm(10);
        OVMathModel model;
        if (way == "ours") {
            std::string problem;
            orvanta_formats::ReadStandardFormat(path, model, problem);
            _exit(0);
        }
        // The CoinUtils reader itself, without the parent that would turn its death into a
        // refusal: the question is whether it dies. What it would send goes nowhere.
        CoinChild(path, false, open("/dev/null", O_WRONLY));
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status);
}

}  // namespace

int main(int argc, char** argv) {
    fs::path base = fs::temp_directory_path();
    int rounds = 3;
    int fuzzed = 300;
    double limit = 600;
    std::string way;
    std::string file;
    for (int a = 1; a < argc; ++a) {
        const std::string arg = argv[a];
        if (arg.rfind("--dir=", 0) == 0) {
            base = arg.substr(6);
        } else if (arg.rfind("--rounds=", 0) == 0) {
            rounds = std::stoi(arg.substr(9));
        } else if (arg.rfind("--fuzzed=", 0) == 0) {
            fuzzed = std::stoi(arg.substr(9));
        } else if (arg.rfind("--coin-limit=", 0) == 0) {
            limit = std::stod(arg.substr(13));
        } else if (arg.rfind("--read=", 0) == 0) {
            way = arg.substr(7);
        } else if (!way.empty() && file.empty()) {
            file = arg;
        } else {
            std::fprintf(stderr,
                         "usage: bench_formats [--dir=FOLDER] [--rounds=N] [--fuzzed=N] "
                         "[--coin-limit=S]\n");
            return 2;
        }
    }
    if (!way.empty()) return ReadOnce(way, file, limit);
    const std::string self = fs::read_symlink("/proc/self/exe").string();

    struct Subject {
        const char* name;
        std::function<void(OVMathModel&)> fill;
    };
    const Subject subjects[] = {
        {"example 2 x 3",
         [](OVMathModel& m) {
             m.SetNbOfRows(2);
             m.SetNbOfColumns(3);
             m.SetMatrixValue(0, 0, 1);
             m.SetMatrixValue(0, 2, 1);
             m.SetMatrixValue(1, 1, 1);
             m.SetMatrixValue(1, 2, 1);
             m.SetRightPartValue(0, 2);
             m.SetRightPartValue(1, 1);
         }},
        {"sensor 1000 x 1000", [](OVMathModel& m) { bench::MakeSensorNetwork(m, 1000, 1000, 1); }},
        {"dense 5000 x 5000",
         [](OVMathModel& m) { bench::MakeDense(m, 5000, 5000, 0.5, 1, 100, 1); }},
    };
    BenchDir dir(base);
    std::printf("%-20s %-4s %11s %9s %9s %9s %9s %10s %9s %7s %s\n", "model", "fmt", "bytes",
                "ours s", "ours MB", "coin s", "coin MB", "child MB", "read s", "ours/rd",
                "same model");
    std::fflush(stdout);
    std::vector<std::string> lpSeeds;
    for (const Subject& subject : subjects) {
        OVMathModel model;
        subject.fill(model);
        for (const bool mps : {true, false}) {
            const std::string path = (dir.Path() / (mps ? "model.mps" : "model.lp")).string();
            WriteFile(model, mps, path);
            if (!mps && model.GetNbOfRows() < 2000) lpSeeds.push_back(ReadBytes(path));
            Measured ours;
            Measured coin;
            Measured coinRead;
            ours.seconds = coin.seconds = coinRead.seconds =
                std::numeric_limits<double>::infinity();
            for (int r = 0; r < rounds; ++r) {
                // The three ways in turn, each round starting with another.
                for (int k = 0; k < 3; ++k) {
                    const int kind = (r + k) % 3;
                    Measured& best = kind == 0 ? ours : kind == 1 ? coin : coinRead;
                    if (kind == 1 && coin.stopped) continue;
                    const Measured m =
                        Measure(self, kind == 0 ? "ours" : kind == 1 ? "coin" : "coin-read", path,
                                limit);
                    if (m.seconds < best.seconds || m.stopped) best = m;
                }
            }
            const bool same =
                ours.read && coin.read && ours.rows == coin.rows && ours.columns == coin.columns;
            char coinSeconds[32];
            if (coin.stopped)
                std::snprintf(coinSeconds, sizeof coinSeconds, "> %.0f", limit);
            else
                std::snprintf(coinSeconds, sizeof coinSeconds, "%.3f", coin.seconds);
            std::printf("%-20s %-4s %11ju %9.3f %9.1f %9s %9.1f %10.1f %9.3f %7.2f %s\n",
                        subject.name, mps ? "mps" : "lp",
                        static_cast<std::uintmax_t>(fs::file_size(path)), ours.seconds, ours.peak,
                        coinSeconds, coin.peak, coin.childPeak, coinRead.seconds,
                        coinRead.seconds > 0 ? ours.seconds / coinRead.seconds : 0.0,
                        same           ? "yes"
                        : coin.stopped ? "-"
                                       : "NO");
            std::fflush(stdout);
            fs::remove(path);
        }
    }
    // Fuzzed LP files: seeds are the written example and sensor models and a file with every
    // section.
    lpSeeds.push_back(
        "\\ every section\nMaximize\n obj: y0 + 1 y1\n + y2 + 0\nSubject To\n c1: y0 + y2 <= 2\n"
        " c2: y1 + y2 =< 1\n c3: y0 - y1 >= -4\nBounds\n 0 <= y0 <= +inf\n y2 free\nGenerals\n"
        " y0 y1\nBinaries\n y2\nEnd\n");
    std::mt19937_64 random(20261225u);
    int oursAlive = 0;
    int coinAlive = 0;
    int oursRead = 0;
    for (int k = 0; k < fuzzed; ++k) {
        const std::string path = (dir.Path() / ("fuzzed" + std::to_string(k) + ".lp")).string();
        const std::string& seed = lpSeeds[static_cast<size_t>(k) % lpSeeds.size()];
        const std::string text = Mutated(seed, random);
        std::ofstream(path, std::ios::binary) << text;
        oursAlive += Survives("ours", path) ? 1 : 0;
        coinAlive += Survives("coin", path) ? 1 : 0;
        OVMathModel model;
        std::string problem;
        oursRead += orvanta_formats::ReadStandardFormat(path, model, problem) ? 1 : 0;
        fs::remove(path);
    }
    std::printf(
        "\nfuzzed LP files: %d; ended without a signal: ours %d, CoinUtils %d (ours read "
        "%d of them as\npacking problems)\n",
        fuzzed, oursAlive, coinAlive, oursRead);
    return 0;
}
