// The LP text export of OVMathModel: the packing problem as a line-oriented problem file in the
// folder "output" below the current working directory.
//
// Every cell is read through GetMatrixValue and every line end flushes the file, so the cost that
// remains is ours to keep small: each line is formatted into one reused buffer and handed to the
// file in a single write, and the text of every column's term is made once per call.
#include "orvanta/OVMathModel.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

constexpr int kMaxSeries = 99;
constexpr int kMaxExperiment = 999;
constexpr const char kMessagePrefix[] = "OVMathModel::WriteOutput(): ";

// Room for the decimal text of any int, sign included.
constexpr std::size_t kMaxIntChars = 11;
// Each column's term " + y<j>" sits in a slot of this many bytes, which holds the longest one
// (" + y" and kMaxIntChars digits); a row copies whole slots and advances by the term's length.
constexpr std::size_t kTermSlot = 16;
static_assert(kTermSlot >= 4 + kMaxIntChars, "a slot holds the longest term");
constexpr const char kTermJoint[] = " + ";
constexpr std::size_t kTermJointLength = sizeof kTermJoint - 1;
// Room for the longest fixed-text line plus one number: the header lines and a row's
// " <= <right part>;\n" tail.
constexpr std::size_t kLineReserve = 64;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The open LP text file. Every line is one write followed by a flush. After a failed write the
// rest of the lines are dropped, as a stream in its failed state drops them.
class LpTextFile {
public:
    explicit LpTextFile(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
        // Each line is handed over whole and flushed at once, so the stream's own buffer would
        // only add a copy of every line: without it, a line is one write to the file.
        if (file_ != nullptr) std::setvbuf(file_.get(), nullptr, _IONBF, 0);
    }

    bool IsOpen() const { return file_ != nullptr; }

    // text holds the whole line including its "\n".
    void WriteLine(const char* text, std::size_t size) {
        if (failed_) return;
        if (std::fwrite(text, 1, size, file_.get()) != size || std::fflush(file_.get()) != 0)
            failed_ = true;
    }

private:
    std::unique_ptr<std::FILE, FileCloser> file_;
    bool failed_ = false;
};

char* PutText(char* out, const char* text) {
    const std::size_t size = std::strlen(text);
    std::memcpy(out, text, size);
    return out + size;
}

// The caller leaves kMaxIntChars bytes of room at out.
char* PutNumber(char* out, int value) { return std::to_chars(out, out + kMaxIntChars, value).ptr; }

void AppendNumber(std::string& text, int value) {
    const std::size_t start = text.size();
    text.resize(start + kMaxIntChars);
    char* const first = &text[start];
    text.resize(start + static_cast<std::size_t>(PutNumber(first, value) - first));
}

std::string LpTextPath(int seriesNumber, int experimentNumber) {
    std::string path = "output";
    path += kPathSeparator;
    path += "WSN_";
    if (seriesNumber < 10) path += '0';
    AppendNumber(path, seriesNumber);
    path += '_';
    if (experimentNumber < 100) path += '0';
    if (experimentNumber < 10) path += '0';
    AppendNumber(path, experimentNumber);
    path += ".LP";
    return path;
}

// The digits of the file name and of the header lines have 2 and 3 places; numbers outside them
// are refused with one line naming the number and its range.
bool IsInRange(const char* what, int number, int last) {
    if (number >= 0 && number <= last) return true;
    std::cerr << kMessagePrefix << what << " number " << number << " is outside 0.." << last
              << std::endl;
    return false;
}

// The terms " + y0", " + y1", ... of every column, each in a slot of kTermSlot bytes. The first
// term of a line drops its joint, so a line is built from whole terms and then read from past the
// first joint.
class ColumnTerms {
public:
    explicit ColumnTerms(int columns)
        : slots_(static_cast<std::size_t>(columns) * kTermSlot), lengths_(static_cast<std::size_t>(columns)) {
        for (int j = 0; j < columns; ++j) {
            char* const slot = &slots_[static_cast<std::size_t>(j) * kTermSlot];
            char* const end = PutNumber(PutText(slot, " + y"), j);
            lengths_[static_cast<std::size_t>(j)] = static_cast<unsigned char>(end - slot);
        }
    }

    const char* Slot(int column) const { return &slots_[static_cast<std::size_t>(column) * kTermSlot]; }
    std::size_t Length(int column) const { return lengths_[static_cast<std::size_t>(column)]; }

private:
    std::vector<char> slots_;
    std::vector<unsigned char> lengths_;
};

}  // namespace

void OVMathModel::WriteOutput(int seriesNumber, int experimentNumber) {
    try {
        if (!IsInRange("series", seriesNumber, kMaxSeries)) return;
        if (!IsInRange("experiment", experimentNumber, kMaxExperiment)) return;

        // Opened before the model is read: a file that cannot be opened is silent and costs nothing.
        LpTextFile file(LpTextPath(seriesNumber, experimentNumber));
        if (!file.IsOpen()) return;

        const int rows = GetNbOfRows();
        const int columns = GetNbOfColumns();
        const int loopRows = std::max(rows, 0);
        const int loopColumns = std::max(columns, 0);

        const ColumnTerms terms(loopColumns);
        std::vector<char> buffer(static_cast<std::size_t>(loopColumns) * kTermSlot + kLineReserve);
        char* const begin = buffer.data();
        const auto writeLine = [&file, begin](const char* end) {
            file.WriteLine(begin, static_cast<std::size_t>(end - begin));
        };
        const auto writeNumberLine = [&writeLine, begin](const char* text, int value) {
            char* out = PutNumber(PutText(begin, text), value);
            *out++ = '\n';
            writeLine(out);
        };

        writeLine(PutText(begin, "# LP Problem\n"));
        writeLine(PutText(begin, "#==============================\n"));
        writeNumberLine("# Series ", seriesNumber);
        writeNumberLine("# Experiment ", experimentNumber);
        writeLine(PutText(begin, "#==============================\n"));
        writeLine(PutText(begin, "\n"));
        writeNumberLine("#!ROWS ", rows);
        writeNumberLine("#!COLUMNS ", columns);
        writeLine(PutText(begin, "\n"));
        writeLine(PutText(begin, "#!OBJECTIVE \n"));

        // A line of terms is built as " + yA + yB ..." and written from past the first joint; a
        // line without terms starts with the blank of its " <= " or " -> max;".
        const auto termsStart = [begin](const char* end) {
            return end == begin ? begin : begin + kTermJointLength;
        };

        // The objective names every column. Without columns it keeps only " -> max;", the same
        // shape as a constraint without terms.
        char* out = begin;
        for (int j = 0; j < loopColumns; ++j) {
            std::memcpy(out, terms.Slot(j), kTermSlot);
            out += terms.Length(j);
        }
        {
            const char* const start = termsStart(out);
            out = PutText(out, " -> max;\n");
            file.WriteLine(start, static_cast<std::size_t>(out - start));
        }
        writeLine(PutText(begin, "\n"));
        writeNumberLine("#!CONSTRAINTS ", rows);

        // The cells of the current row as read, then the columns holding a 1 in increasing order.
        // Reading the whole row first keeps the getter's calls free of any dependence on the
        // values they return; the columns are then picked without a branch on the values, which
        // follow no pattern.
        std::vector<unsigned char> holdsOne(static_cast<std::size_t>(loopColumns));
        std::vector<int> ones(static_cast<std::size_t>(loopColumns));
        for (int i = 0; i < loopRows; ++i) {
            for (int j = 0; j < loopColumns; ++j)
                holdsOne[static_cast<std::size_t>(j)] = GetMatrixValue(i, j) != 0;
            std::size_t count = 0;
            for (int j = 0; j < loopColumns; ++j) {
                ones[count] = j;
                count += holdsOne[static_cast<std::size_t>(j)];
            }
            out = begin;
            for (std::size_t k = 0; k < count; ++k) {
                std::memcpy(out, terms.Slot(ones[k]), kTermSlot);
                out += terms.Length(ones[k]);
            }
            const char* const start = termsStart(out);
            out = PutText(out, " <= ");
            out = PutNumber(out, GetRightPartValue(i));
            *out++ = ';';
            *out++ = '\n';
            file.WriteLine(start, static_cast<std::size_t>(out - start));
        }
        writeLine(PutText(begin, "\n"));
    } catch (const std::exception& exception) {
        // The file was closed when its owner went out of scope, before this line is written.
        std::cerr << kMessagePrefix << "Exception caught: " << exception.what() << std::endl;
    } catch (...) {
        std::cerr << kMessagePrefix << "Unknown exception caught" << std::endl;
    }
}
