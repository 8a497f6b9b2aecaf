#include "StandardFormats.h"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include "CoinError.hpp"
#include "CoinFileIO.hpp"
#include "CoinFinite.hpp"
#include "CoinLpIO.hpp"
#include "CoinMessageHandler.hpp"
#include "CoinMpsIO.hpp"
#include "CoinPackedMatrix.hpp"
#include "NumberText.h"

namespace orvanta_formats {
namespace {

constexpr int kMaxCount = 5000;
constexpr double kMaxRightPart = std::numeric_limits<int>::max();
// CoinUtils' convention: a bound at or beyond this is infinite.
constexpr double kInfinite = 1e30;
constexpr char kNotPacking[] = " (only 0/1 packing models can be solved)";
// CoinLpIO's message that it negated a maximized objective.
constexpr int kLpMaximizationFlipped = 9;

#ifdef _WIN32
constexpr char kNullDevice[] = "NUL";
int Dup(int fd) { return _dup(fd); }
int Dup2(int from, int to) { return _dup2(from, to); }
int Close(int fd) { return _close(fd); }
int OpenNull() { return _open(kNullDevice, _O_WRONLY); }
#else
constexpr char kNullDevice[] = "/dev/null";
int Dup(int fd) { return dup(fd); }
int Dup2(int from, int to) { return dup2(from, to); }
int Close(int fd) { return close(fd); }
int OpenNull() { return open(kNullDevice, O_WRONLY); }
#endif

// Standard output goes to the null device for the object's lifetime (CoinUtils prints some of its
// complaints with printf), under the mutex that the program holds whenever it writes there.
class QuietStdout {
public:
    explicit QuietStdout(std::mutex& mutex) : lock_(mutex) {
        std::fflush(stdout);
        const int null = OpenNull();
        if (null < 0) return;
        saved_ = Dup(1);
        if (saved_ >= 0) Dup2(null, 1);
        Close(null);
    }
    ~QuietStdout() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        Dup2(saved_, 1);
        Close(saved_);
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    std::lock_guard<std::mutex> lock_;
    int saved_ = -1;
};

// Keeps CoinUtils' first warning or error (its "CoinNNNNX " prefix cut) instead of printing it,
// and notes whether CoinLpIO turned a maximization around.
class FirstComplaint : public CoinMessageHandler {
public:
    FirstComplaint() { setLogLevel(1); }
    int print() override {
        const CoinOneMessage& message = currentMessage();
        if (message.externalNumber() == kLpMaximizationFlipped) maximized_ = true;
        if (first_.empty() && (message.severity() == 'W' || message.severity() == 'E')) {
            std::string text = messageBuffer();
            const std::size_t blank = text.find(' ');
            if (text.compare(0, 4, "Coin") == 0 && blank != std::string::npos)
                text.erase(0, blank + 1);
            first_ = text;
        }
        return 0;
    }
    const std::string& First() const { return first_; }
    bool Maximized() const { return maximized_; }

private:
    std::string first_;
    bool maximized_ = false;
};

std::string WithoutErrorMark(std::string text) {
    const std::string mark = "### ERROR: ";
    if (text.compare(0, mark.size(), mark) == 0) text.erase(0, mark.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// What both readers deliver, in CoinUtils' minimizing form.
struct Problem {
    int rows = 0;
    int columns = 0;
    const double* objective = nullptr;
    // The objective's constant term as the file states it.
    double constant = 0.0;
    // The file asked to maximize: the coefficients above are the negated ones of the file.
    bool maximized = false;
    const double* columnLower = nullptr;
    const double* columnUpper = nullptr;
    const double* rowLower = nullptr;
    const double* rowUpper = nullptr;
    const CoinPackedMatrix* byRow = nullptr;
    std::vector<std::string> rowNames;
    std::vector<std::string> columnNames;
};

bool Refuse(std::string& problem, const std::string& what) {
    problem = what + kNotPacking;
    return false;
}

bool IsWhole(double value) { return std::floor(value) == value; }

// Checks the rules in the order the header gives and fills the model.
bool Accept(const Problem& p, OVMathModel& model, std::string& problem) {
    if (p.rows < 1) return Refuse(problem, "it has no rows");
    if (p.columns < 1) return Refuse(problem, "it has no columns");
    if (p.rows > kMaxCount)
        return Refuse(problem, "it has " + std::to_string(p.rows) + " rows (at most 5000)");
    if (p.columns > kMaxCount)
        return Refuse(problem, "it has " + std::to_string(p.columns) + " columns (at most 5000)");
    for (int j = 0; j < p.columns; ++j) {
        if (p.objective[j] == -1.0) continue;
        // + 0.0: a missing term of a maximization reads -0.
        const double written = (p.maximized ? -p.objective[j] : p.objective[j]) + 0.0;
        return Refuse(problem,
                      std::string("the objective (") + (p.maximized ? "maximize" : "minimize") +
                          ") has the coefficient " + ShortestText(written) + " for column " +
                          p.columnNames[static_cast<std::size_t>(j)] +
                          " (the sum of all variables maximized, or its negative minimized)");
    }
    if (p.constant != 0.0)
        return Refuse(problem, "the objective has the constant " + ShortestText(p.constant));
    for (int j = 0; j < p.columns; ++j) {
        const std::string& name = p.columnNames[static_cast<std::size_t>(j)];
        if (p.columnLower[j] != 0.0)
            return Refuse(problem, "column " + name + " has the lower bound " +
                                       ShortestText(p.columnLower[j]) + " (bounds 0..infinity)");
        if (p.columnUpper[j] < kInfinite)
            return Refuse(problem, "column " + name + " has the upper bound " +
                                       ShortestText(p.columnUpper[j]) + " (bounds 0..infinity)");
    }
    for (int i = 0; i < p.rows; ++i) {
        const std::string& name = p.rowNames[static_cast<std::size_t>(i)];
        const double lower = p.rowLower[i];
        const double upper = p.rowUpper[i];
        if (lower > -kInfinite) {
            const char* kind = upper >= kInfinite ? "a lower bound (>=)"
                               : lower == upper   ? "an equation (=)"
                                                  : "a range";
            return Refuse(problem, "row " + name + " is " + kind + ", not an upper bound (<=)");
        }
        if (upper >= kInfinite) return Refuse(problem, "row " + name + " has no bound");
        if (upper < 0.0 || upper > kMaxRightPart || !IsWhole(upper))
            return Refuse(problem, "row " + name + " has a right part of " + ShortestText(upper) +
                                       " (a whole number 0..2147483647)");
        const CoinShallowPackedVector row = p.byRow->getVector(i);
        // The terms by column, so that the first coefficient named is the leftmost one.
        int firstColumn = p.columns;
        double firstValue = 0.0;
        for (int k = 0; k < row.getNumElements(); ++k) {
            const double value = row.getElements()[k];
            if ((value == 0.0 || value == 1.0) || row.getIndices()[k] >= firstColumn) continue;
            firstColumn = row.getIndices()[k];
            firstValue = value;
        }
        if (firstColumn < p.columns)
            return Refuse(problem, "row " + name + " has the coefficient " +
                                       ShortestText(firstValue) + " for column " +
                                       p.columnNames[static_cast<std::size_t>(firstColumn)]);
    }
    model.SetNbOfRows(p.rows);
    model.SetNbOfColumns(p.columns);
    for (int i = 0; i < p.rows; ++i) {
        const CoinShallowPackedVector row = p.byRow->getVector(i);
        for (int k = 0; k < row.getNumElements(); ++k)
            if (row.getElements()[k] == 1.0) model.SetMatrixValue(i, row.getIndices()[k], 1);
        if (p.rowUpper[i] > 0.0) model.SetRightPartValue(i, static_cast<int>(p.rowUpper[i]));
    }
    return true;
}

// CoinMpsIO reads OBJSENSE but ignores it; the sense is looked up here, in the section lines
// before ROWS (a section line starts without a blank): "MAX" or "MAXIMIZE" after OBJSENSE.
bool MpsMaximizes(const std::string& path) {
    const std::unique_ptr<CoinFileInput> input(CoinFileInput::create(path));
    char line[512];
    bool inSense = false;
    while (input->gets(line, sizeof line) != nullptr) {
        char word[32] = {};
        const bool section = line[0] != ' ' && line[0] != '\t';
        if (section) {
            if (std::sscanf(line, "%31s", word) != 1) continue;
            if (std::strcmp(word, "ROWS") == 0) return false;
            inSense = std::strcmp(word, "OBJSENSE") == 0;
            char rest[32] = {};
            if (inSense && std::sscanf(line, "%*s %31s", rest) == 1)
                return std::strcmp(rest, "MAX") == 0 || std::strcmp(rest, "MAXIMIZE") == 0;
            continue;
        }
        if (inSense && std::sscanf(line, "%31s", word) == 1)
            return std::strcmp(word, "MAX") == 0 || std::strcmp(word, "MAXIMIZE") == 0;
    }
    return false;
}

template <typename Reader>
void TakeNames(const Reader& reader, Problem& p) {
    for (int i = 0; i < p.rows; ++i) p.rowNames.emplace_back(reader.rowName(i));
    for (int j = 0; j < p.columns; ++j) p.columnNames.emplace_back(reader.columnName(j));
}

template <typename Reader>
void TakeData(const Reader& reader, Problem& p) {
    p.rows = reader.getNumRows();
    p.columns = reader.getNumCols();
    p.objective = reader.getObjCoefficients();
    p.columnLower = reader.getColLower();
    p.columnUpper = reader.getColUpper();
    p.rowLower = reader.getRowLower();
    p.rowUpper = reader.getRowUpper();
    p.byRow = reader.getMatrixByRow();
    TakeNames(reader, p);
}

bool ReadMps(const std::string& path, OVMathModel& model, std::string& problem) {
    const bool maximized = MpsMaximizes(path);
    FirstComplaint complaints;
    CoinMpsIO reader;
    reader.passInMessageHandler(&complaints);
    const int errors = reader.readMps(path.c_str(), "");
    if (errors != 0) {
        problem =
            "CoinUtils cannot read it as MPS: " +
            (complaints.First().empty() ? std::to_string(errors) + " errors" : complaints.First());
        return false;
    }
    Problem p;
    TakeData(reader, p);
    // The objective row's right-hand side is the negated constant.
    p.constant = -reader.objectiveOffset() + 0.0;
    p.maximized = maximized;
    // The file's coefficients are those of a maximization: negated, they are the minimizing form.
    std::vector<double> negated;
    if (maximized) {
        negated.assign(p.objective, p.objective + p.columns);
        for (double& c : negated) c = -c;
        p.objective = negated.data();
    }
    return Accept(p, model, problem);
}

bool ReadLp(const std::string& path, OVMathModel& model, std::string& problem) {
    FirstComplaint complaints;
    CoinLpIO reader;
    reader.passInMessageHandler(&complaints);
    try {
        reader.readLp(path.c_str());
    } catch (const CoinError& error) {
        problem = "CoinUtils cannot read it as LP: " + WithoutErrorMark(error.message());
        return false;
    }
    if (!complaints.First().empty()) {
        problem = "CoinUtils cannot read it as LP: " + complaints.First();
        return false;
    }
    Problem p;
    TakeData(reader, p);
    // CoinLpIO keeps the constant as written, also when it negates a maximized objective.
    p.constant = reader.objectiveOffset();
    p.maximized = complaints.Maximized();
    return Accept(p, model, problem);
}

// The model as CoinUtils' data: the matrix by row, bounds, the minimizing objective, names.
struct Data {
    CoinPackedMatrix byRow{false, 0, 0};
    std::vector<double> columnLower, columnUpper, objective, rowLower, rowUpper;
    std::vector<char> integrality;
    std::vector<std::string> rowNames, columnNames;
};

void Describe(OVMathModel& model, bool integer, Data& d) {
    const int rows = model.GetNbOfRows();
    const int columns = model.GetNbOfColumns();
    d.byRow.setDimensions(0, columns);
    std::vector<int> indices;
    std::vector<double> ones;
    for (int i = 0; i < rows; ++i) {
        indices.clear();
        for (int j = 0; j < columns; ++j)
            if (model.GetMatrixValue(i, j) == 1) indices.push_back(j);
        ones.assign(indices.size(), 1.0);
        d.byRow.appendRow(static_cast<int>(indices.size()), indices.data(), ones.data());
        d.rowLower.push_back(-COIN_DBL_MAX);
        d.rowUpper.push_back(model.GetRightPartValue(i));
        d.rowNames.push_back("R" + std::to_string(i));
    }
    d.columnLower.assign(static_cast<std::size_t>(columns), 0.0);
    d.columnUpper.assign(static_cast<std::size_t>(columns), COIN_DBL_MAX);
    d.objective.assign(static_cast<std::size_t>(columns), -1.0);
    d.integrality.assign(static_cast<std::size_t>(columns), integer ? 1 : 0);
    for (int j = 0; j < columns; ++j) d.columnNames.push_back("y" + std::to_string(j));
}

bool CanCreate(const std::string& path, std::string& problem) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        problem = "cannot be written: " + std::generic_category().message(errno);
        return false;
    }
    std::fclose(file);
    return true;
}

}  // namespace

bool IsMpsName(const std::string& path) {
    return EndsWith(path, ".mps") || EndsWith(path, ".mps.gz");
}

bool ReadStandardFormat(const std::string& path, OVMathModel& model, std::mutex& stdoutMutex,
                        std::string& problem) {
    model.RemoveAll();
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (file == nullptr) {
            problem = "cannot be opened: " + std::generic_category().message(errno);
            return false;
        }
        std::fclose(file);
    }
    bool accepted = false;
    try {
        const QuietStdout quiet(stdoutMutex);
        accepted = IsMpsName(path) ? ReadMps(path, model, problem) : ReadLp(path, model, problem);
    } catch (const CoinError& error) {
        problem = "CoinUtils cannot read it: " + WithoutErrorMark(error.message());
        accepted = false;
    }
    if (!accepted) model.RemoveAll();
    return accepted;
}

bool WriteMps(OVMathModel& model, const std::string& path, bool integer, std::mutex& stdoutMutex,
              std::string& problem) {
    if (!CanCreate(path, problem)) return false;
    Data d;
    Describe(model, integer, d);
    // The handler outlives the writer that uses it.
    FirstComplaint complaints;
    CoinMpsIO writer;
    writer.passInMessageHandler(&complaints);
    // The names as C strings: the overload for std::vector names loses its copies (CoinUtils 2.11).
    std::vector<const char*> rowNames;
    for (const std::string& name : d.rowNames) rowNames.push_back(name.c_str());
    std::vector<const char*> columnNames;
    for (const std::string& name : d.columnNames) columnNames.push_back(name.c_str());
    writer.setMpsData(d.byRow, COIN_DBL_MAX, d.columnLower.data(), d.columnUpper.data(),
                      d.objective.data(), d.integrality.data(), d.rowLower.data(),
                      d.rowUpper.data(), columnNames.data(), rowNames.data());
    writer.setProblemName("ORVANTA");
    try {
        const QuietStdout quiet(stdoutMutex);
        // Format 1: numbers in full (the normal format cuts 2147483647 to 2147484000).
        if (writer.writeMps(path.c_str(), 0, 1) == 0) return true;
    } catch (const CoinError& error) {
        problem = "cannot be written: " + WithoutErrorMark(error.message());
        return false;
    }
    problem = "cannot be written" + (complaints.First().empty() ? "" : ": " + complaints.First());
    return false;
}

bool WriteLp(OVMathModel& model, const std::string& path, bool integer, std::mutex& stdoutMutex,
             std::string& problem) {
    if (!CanCreate(path, problem)) return false;
    Data d;
    Describe(model, integer, d);
    FirstComplaint complaints;
    CoinLpIO writer;
    writer.passInMessageHandler(&complaints);
    writer.setLpDataWithoutRowAndColNames(d.byRow, d.columnLower.data(), d.columnUpper.data(),
                                          d.objective.data(), d.integrality.data(),
                                          d.rowLower.data(), d.rowUpper.data());
    std::vector<const char*> rowNames;
    for (const std::string& name : d.rowNames) rowNames.push_back(name.c_str());
    rowNames.push_back("packing");
    std::vector<const char*> columnNames;
    for (const std::string& name : d.columnNames) columnNames.push_back(name.c_str());
    writer.setLpDataRowAndColNames(rowNames.data(), columnNames.data());
    writer.setProblemName("ORVANTA");
    try {
        const QuietStdout quiet(stdoutMutex);
        if (writer.writeLp(path.c_str(), true) == 0) return true;
    } catch (const CoinError& error) {
        problem = "cannot be written: " + WithoutErrorMark(error.message());
        return false;
    }
    problem = "cannot be written" + (complaints.First().empty() ? "" : ": " + complaints.First());
    return false;
}

}  // namespace orvanta_formats
