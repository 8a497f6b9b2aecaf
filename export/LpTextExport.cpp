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

std::size_t ToSize(int count) { return static_cast<std::size_t>(count); }

// Puts the text without its terminating null: lines are counted pieces, not C strings.
char* PutText(char* out, const char* text) {
    return std::copy(text, text + std::char_traits<char>::length(text), out);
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
        : slots_(ToSize(columns) * kTermSlot), lengths_(ToSize(columns)) {
        for (int j = 0; j < columns; ++j) {
            char* const slot = &slots_[ToSize(j) * kTermSlot];
            char* const end = PutNumber(PutText(slot, " + y"), j);
            lengths_[ToSize(j)] = static_cast<unsigned char>(end - slot);
        }
    }

    const char* Slot(int column) const { return &slots_[ToSize(column) * kTermSlot]; }
    std::size_t Length(int column) const { return lengths_[ToSize(column)]; }

private:
    std::vector<char> slots_;
    std::vector<unsigned char> lengths_;
};

// Reads a row cell by cell and puts the terms of its cells holding a 1. The whole row is read
// first, so that the getter's calls do not wait on the values they return; the columns holding a
// 1 are then picked without a branch on the values, which follow no pattern.
class RowReader {
public:
    explicit RowReader(int columns)
        : columns_(columns), holdsOne_(ToSize(columns)), ones_(ToSize(columns)) {}

    // Returns the end of the terms put at out.
    char* PutTerms(OVMathModel& model, int row, const ColumnTerms& terms, char* out) {
        unsigned char* const holdsOne = holdsOne_.data();
        for (int j = 0; j < columns_; ++j) holdsOne[j] = model.GetMatrixValue(row, j) != 0;
        int* const ones = ones_.data();
        std::size_t count = 0;
        for (int j = 0; j < columns_; ++j) {
            ones[count] = j;
            count += holdsOne[j];
        }
        for (std::size_t k = 0; k < count; ++k) {
            std::memcpy(out, terms.Slot(ones[k]), kTermSlot);
            out += terms.Length(ones[k]);
        }
        return out;
    }

private:
    int columns_;
    std::vector<unsigned char> holdsOne_;
    std::vector<int> ones_;
};

// Formats each line into one reused buffer and hands it to the file whole. The buffer starts with
// room for the header and grows once, to the longest line the model can have.
class LineWriter {
public:
    explicit LineWriter(LpTextFile& file) : file_(file), buffer_(kLineReserve) {}

    void Fit(int columns) { buffer_.resize(ToSize(columns) * kTermSlot + kLineReserve); }
    char* Begin() { return buffer_.data(); }
    void Write(const char* start, const char* end) {
        file_.WriteLine(start, static_cast<std::size_t>(end - start));
    }
    void Text(const char* text) { Write(Begin(), PutText(Begin(), text)); }
    void Number(const char* text, int value) {
        char* out = PutNumber(PutText(Begin(), text), value);
        *out++ = '\n';
        Write(Begin(), out);
    }
    // A line of terms is built as " + yA + yB ..." and written from past the first joint; a line
    // without terms starts with the blank of its " <= " or " -> max;".
    const char* TermsStart(const char* end) {
        return end == Begin() ? Begin() : Begin() + kTermJointLength;
    }

private:
    LpTextFile& file_;
    std::vector<char> buffer_;
};

}  // namespace

void OVMathModel::WriteOutput(int seriesNumber, int experimentNumber) {
    try {
        if (!IsInRange("series", seriesNumber, kMaxSeries)) return;
        if (!IsInRange("experiment", experimentNumber, kMaxExperiment)) return;

        // Opened before the model is read: a file that cannot be opened is silent, costs nothing.
        LpTextFile file(LpTextPath(seriesNumber, experimentNumber));
        if (!file.IsOpen()) return;

        LineWriter line(file);
        line.Text("# LP Problem\n");
        line.Text("#==============================\n");
        line.Number("# Series ", seriesNumber);
        line.Number("# Experiment ", experimentNumber);
        line.Text("#==============================\n");
        line.Text("\n");

        const int rows = GetNbOfRows();
        const int columns = GetNbOfColumns();
        const int loopRows = std::max(rows, 0);
        const int loopColumns = std::max(columns, 0);
        const ColumnTerms terms(loopColumns);
        line.Fit(loopColumns);
        char* const begin = line.Begin();

        line.Number("#!ROWS ", rows);
        line.Number("#!COLUMNS ", columns);
        line.Text("\n");
        line.Text("#!OBJECTIVE \n");

        // The objective names every column. Without columns it keeps only " -> max;", the same
        // shape as a constraint without terms.
        char* out = begin;
        for (int j = 0; j < loopColumns; ++j) {
            std::memcpy(out, terms.Slot(j), kTermSlot);
            out += terms.Length(j);
        }
        const char* start = line.TermsStart(out);
        line.Write(start, PutText(out, " -> max;\n"));
        line.Text("\n");
        line.Number("#!CONSTRAINTS ", rows);

        RowReader reader(loopColumns);
        for (int i = 0; i < loopRows; ++i) {
            out = reader.PutTerms(*this, i, terms, begin);
            start = line.TermsStart(out);
            out = PutNumber(PutText(out, " <= "), GetRightPartValue(i));
            *out++ = ';';
            *out++ = '\n';
            line.Write(start, out);
        }
        line.Text("\n");
    } catch (const std::exception& exception) {
        // The file was closed when its owner went out of scope, before this line is written.
        std::cerr << kMessagePrefix << "Exception caught: " << exception.what() << std::endl;
    } catch (...) {
        std::cerr << kMessagePrefix << "Unknown exception caught" << std::endl;
    }
}
