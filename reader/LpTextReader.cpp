#include "LpTextReader.h"

#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "orvanta/OVMathModel.h"

namespace orvanta_reader {
namespace {

constexpr int kMaxCount = 5000;
constexpr int kMaxSeries = 99;
constexpr int kMaxExperiment = 999;
constexpr int kMaxRightPart = std::numeric_limits<int>::max();

// The fixed lines of the file, numbered from 1; the constraint lines follow the last of them.
enum FixedLine : int {
    kTitleLine = 1,
    kFirstRuleLine,
    kSeriesLine,
    kExperimentLine,
    kSecondRuleLine,
    kAfterHeaderLine,
    kRowsLine,
    kColumnsLine,
    kAfterCountsLine,
    kObjectiveTitleLine,
    kObjectiveLine,
    kAfterObjectiveLine,
    kConstraintsLine,
};

constexpr char kTitle[] = "# LP Problem";
constexpr char kRule[] = "#==============================";

enum class LineEnd { kNone, kLf, kCrLf };

// A file is read in blocks of this size, and a line must fit in one. The longest line the writer
// produces, a constraint naming all 5000 columns, is under 40 000 bytes; a longer line holds a
// fault within its first 40 000 bytes, which the parser finds in the part that fits.
constexpr std::size_t kBlockSize = std::size_t{1} << 20;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

enum class Digits { kNone, kLeadingZero, kRead };

// Reads the digits of a decimal number at p: none, a leading zero (p stays on it), or a number,
// which saturates just above high so that a long run of digits cannot overflow.
Digits ReadDigits(const char*& p, const char* end, std::int64_t high, std::int64_t& number);

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// Checks one line after the other against the format and fills the model as the constraint lines
// arrive. Every check names the first byte that differs from what the format allows.
class Parser {
public:
    Parser(OVMathModel& model, LpTextError& error) : model_(model), error_(error) {}

    // One line, [begin, end) without its line end. kNone: the input ended without a line end.
    bool Line(const char* begin, const char* end, LineEnd lineEnd);
    // The input ended after the lines given so far.
    bool End();

    int Series() const { return series_; }
    int Experiment() const { return experiment_; }

private:
    int LastLine() const { return kConstraintsLine + rows_ + 1; }
    bool ParseLine(const char*& p);
    bool Objective(const char*& p);
    bool Constraint(const char*& p, int row);
    bool Terminate(const char* p, LineEnd lineEnd);

    // Advances p over text. On a mismatch p stops at the first byte that differs (or at the end of
    // the line) and the result is false; the caller says what was expected there.
    bool Match(const char*& p, const char* text, std::size_t size) const;
    bool Expect(const char*& p, const char* text);
    // A decimal number without sign or leading zeros in [low, high]; what names it in messages.
    bool Number(const char*& p, int low, int high, const std::string& what, int& value);
    bool ColumnIndex(const char*& p, int low, int& column);

    bool Fail(const char* at, std::string message) {
        return FailAt(line_, static_cast<int>(at - begin_) + 1, std::move(message));
    }
    bool FailAt(int line, int column, std::string message) {
        error_.line = line;
        error_.column = column;
        error_.message = std::move(message);
        return false;
    }
    std::string ExpectedLine(int line) const;

    OVMathModel& model_;
    LpTextError& error_;
    const char* begin_ = nullptr;
    const char* end_ = nullptr;
    int line_ = 0;
    // Set by the first line: every line ends the same way.
    LineEnd style_ = LineEnd::kNone;
    int series_ = 0;
    int experiment_ = 0;
    int rows_ = 0;
    int columns_ = 0;
};

bool Parser::Line(const char* begin, const char* end, LineEnd lineEnd) {
    ++line_;
    begin_ = begin;
    end_ = end;
    const char* p = begin;
    return ParseLine(p) && Terminate(p, lineEnd);
}

bool Parser::ParseLine(const char*& p) {
    switch (line_) {
        case kTitleLine: return Expect(p, kTitle);
        case kFirstRuleLine:
        case kSecondRuleLine: return Expect(p, kRule);
        case kSeriesLine:
            return Expect(p, "# Series ") &&
                   Number(p, 0, kMaxSeries, "a series number from 0 to 99", series_);
        case kExperimentLine:
            return Expect(p, "# Experiment ") &&
                   Number(p, 0, kMaxExperiment, "an experiment number from 0 to 999", experiment_);
        case kRowsLine:
            return Expect(p, "#!ROWS ") && Number(p, 1, kMaxCount, "a row count from 1 to 5000", rows_);
        case kColumnsLine:
            return Expect(p, "#!COLUMNS ") &&
                   Number(p, 1, kMaxCount, "a column count from 1 to 5000", columns_);
        case kObjectiveTitleLine: return Expect(p, "#!OBJECTIVE ");
        case kObjectiveLine: return Objective(p);
        case kConstraintsLine: {
            int count = 0;
            if (!Expect(p, "#!CONSTRAINTS ") ||
                !Number(p, rows_, rows_, "the row count of \"#!ROWS " + std::to_string(rows_) + "\"",
                        count))
                return false;
            // The counts are checked: the model gets its cells, all 0, and its right parts, all 0.
            model_.SetNbOfRows(rows_);
            model_.SetNbOfColumns(columns_);
            return true;
        }
        case kAfterHeaderLine:
        case kAfterCountsLine:
        case kAfterObjectiveLine:
            if (p != end_) return Fail(p, "expected an empty line");
            return true;
        default: break;
    }
    if (line_ < LastLine()) return Constraint(p, line_ - kConstraintsLine - 1);
    if (line_ == LastLine()) {
        if (p != end_)
            return Fail(p, "expected the empty last line (\"#!ROWS " + std::to_string(rows_) +
                               "\" counts the constraint lines)");
        return true;
    }
    return Fail(p, "expected the end of the file after the empty last line");
}

bool Parser::Terminate(const char* p, LineEnd lineEnd) {
    if (p != end_) {
        if (lineEnd == LineEnd::kNone && *p == '\r' && p + 1 == end_)
            return Fail(p + 1, "expected \"\\n\" after \"\\r\"");
        return Fail(p, "expected the end of the line");
    }
    if (lineEnd == LineEnd::kNone) return Fail(p, "expected a line end");
    if (style_ == LineEnd::kNone) style_ = lineEnd;
    if (lineEnd != style_)
        return Fail(p, style_ == LineEnd::kLf ? "expected the line end \"\\n\" of line 1"
                                              : "expected the line end \"\\r\\n\" of line 1");
    return true;
}

bool Parser::End() {
    if (line_ >= kConstraintsLine && line_ == LastLine()) return true;
    return FailAt(line_ + 1, 1, "expected " + ExpectedLine(line_ + 1));
}

std::string Parser::ExpectedLine(int line) const {
    switch (line) {
        case kTitleLine: return Quoted(kTitle);
        case kFirstRuleLine:
        case kSecondRuleLine: return Quoted(kRule);
        case kSeriesLine: return Quoted("# Series ");
        case kExperimentLine: return Quoted("# Experiment ");
        case kRowsLine: return Quoted("#!ROWS ");
        case kColumnsLine: return Quoted("#!COLUMNS ");
        case kObjectiveTitleLine: return Quoted("#!OBJECTIVE ");
        case kObjectiveLine: return "the objective line";
        case kConstraintsLine: return Quoted("#!CONSTRAINTS ");
        case kAfterHeaderLine:
        case kAfterCountsLine:
        case kAfterObjectiveLine: return "an empty line";
        default: break;
    }
    if (line < LastLine())
        return "the constraint line of row " + std::to_string(line - kConstraintsLine - 1) +
               " (\"#!ROWS " + std::to_string(rows_) + "\" counts the constraint lines)";
    return "the empty last line";
}

bool Parser::Objective(const char*& p) {
    // "y0", then " + y1" up to " + y<n-1>", then " -> max;": each term is matched as a whole.
    char term[16] = " + y";
    const auto failing = [this, &p](const char* text, std::size_t size) {
        return Fail(p, "expected \"" + std::string(text, size) + "\" (the objective names the " +
                           std::to_string(columns_) + " columns in order)");
    };
    for (int j = 0; j < columns_; ++j) {
        char* const digits = term + 4;
        const char* const digitsEnd = std::to_chars(digits, std::end(term), j).ptr;
        const char* const text = j == 0 ? term + 3 : term;
        const std::size_t size = static_cast<std::size_t>(digitsEnd - text);
        if (!Match(p, text, size)) return failing(text, size);
    }
    const char tail[] = " -> max;";
    if (!Match(p, tail, sizeof tail - 1)) return failing(tail, sizeof tail - 1);
    return true;
}

bool Parser::Constraint(const char*& p, int row) {
    if (p == end_) return Fail(p, "expected " + ExpectedLine(line_));
    const char* alternatives = "expected a term \"y<column>\" or \" <= \"";
    if (*p == 'y') {
        ++p;
        int previous = 0;
        if (!ColumnIndex(p, 0, previous)) return false;
        model_.SetMatrixValue(row, previous, 1);
        while (end_ - p >= 3 && std::memcmp(p, " + ", 3) == 0) {
            if (previous == columns_ - 1)
                return Fail(p, "expected \" <= \" after the last column y" + std::to_string(previous));
            p += 3;
            if (p == end_ || *p != 'y') return Fail(p, "expected \"y\"");
            ++p;
            int column = 0;
            if (!ColumnIndex(p, previous + 1, column)) return false;
            model_.SetMatrixValue(row, column, 1);
            previous = column;
        }
        alternatives = "expected \" + y<column>\" or \" <= \"";
    }
    int rightPart = 0;
    if (!Match(p, " <= ", 4)) return Fail(p, alternatives);
    if (!Number(p, 0, kMaxRightPart, "a right part from 0 to 2147483647", rightPart) ||
        !Expect(p, ";"))
        return false;
    // 0 is the model's own value of a right part never set, and SetRightPartValue refuses it.
    if (rightPart > 0) model_.SetRightPartValue(row, rightPart);
    return true;
}

bool Parser::Match(const char*& p, const char* text, std::size_t size) const {
    for (std::size_t k = 0; k < size; ++k, ++p)
        if (p == end_ || *p != text[k]) return false;
    return true;
}

bool Parser::Expect(const char*& p, const char* text) {
    return Match(p, text, std::strlen(text)) || Fail(p, "expected " + Quoted(text));
}

Digits ReadDigits(const char*& p, const char* end, std::int64_t high, std::int64_t& number) {
    if (p == end || !IsDigit(*p)) return Digits::kNone;
    if (*p == '0' && p + 1 != end && IsDigit(p[1])) return Digits::kLeadingZero;
    number = 0;
    for (; p != end && IsDigit(*p); ++p)
        if (number <= high) number = number * 10 + (*p - '0');
    return Digits::kRead;
}

bool Parser::Number(const char*& p, int low, int high, const std::string& what, int& value) {
    const char* const start = p;
    std::int64_t number = 0;
    switch (ReadDigits(p, end_, high, number)) {
        case Digits::kNone: return Fail(p, "expected " + what);
        case Digits::kLeadingZero: return Fail(p, "expected " + what + " without leading zeros");
        case Digits::kRead: break;
    }
    if (number < low || number > high) return Fail(start, "expected " + what);
    value = static_cast<int>(number);
    return true;
}

bool Parser::ColumnIndex(const char*& p, int low, int& column) {
    const char* const start = p;
    const int last = columns_ - 1;
    std::int64_t number = 0;
    const Digits digits = ReadDigits(p, end_, last, number);
    if (digits == Digits::kRead && number >= low && number <= last) {
        column = static_cast<int>(number);
        return true;
    }
    std::string message =
        "expected a column index from " + std::to_string(low) + " to " + std::to_string(last);
    if (digits == Digits::kLeadingZero) return Fail(p, message + " without leading zeros");
    if (digits == Digits::kRead && number < low)
        message += " (terms in increasing order, without repeats)";
    return Fail(start, message);
}

// Feeds the parser every whole line of [data, data + size); consumed tells how far that reached.
bool FeedLines(Parser& parser, const char* data, std::size_t size, std::size_t& consumed) {
    const char* p = data;
    const char* const end = data + size;
    while (p != end) {
        const char* const newline =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (newline == nullptr) break;
        const bool crlf = newline != p && newline[-1] == '\r';
        if (!parser.Line(p, crlf ? newline - 1 : newline, crlf ? LineEnd::kCrLf : LineEnd::kLf))
            return false;
        p = newline + 1;
    }
    consumed = static_cast<std::size_t>(p - data);
    return true;
}

// The bytes after the last line end, if any, form a line without an end, which the parser refuses.
bool FinishInput(Parser& parser, const char* rest, std::size_t size) {
    if (size != 0) return parser.Line(rest, rest + size, LineEnd::kNone);
    return parser.End();
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

bool LpTextReader::Accept(bool ok, int series, int experiment, OVMathModel& model) {
    if (!ok) {
        model.RemoveAll();
        return false;
    }
    series_ = series;
    experiment_ = experiment;
    return true;
}

bool LpTextReader::ReadText(std::string_view text, OVMathModel& model) {
    model.RemoveAll();
    error_ = LpTextError();
    Parser parser(model, error_);
    std::size_t consumed = 0;
    const bool ok = FeedLines(parser, text.data(), text.size(), consumed) &&
                    FinishInput(parser, text.data() + consumed, text.size() - consumed);
    return Accept(ok, parser.Series(), parser.Experiment(), model);
}

bool LpTextReader::ReadFile(const std::string& path, OVMathModel& model) {
    model.RemoveAll();
    error_ = LpTextError();
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        error_.message = "cannot be opened: " + std::generic_category().message(errno);
        return false;
    }
    Parser parser(model, error_);
    std::vector<char> block(kBlockSize);
    char* const data = block.data();
    // [0, filled) holds the bytes read and not yet given to the parser, from a line's start on.
    std::size_t filled = 0;
    bool ok = true;
    for (;;) {
        const std::size_t got = std::fread(data + filled, 1, kBlockSize - filled, file.get());
        if (got == 0 && std::ferror(file.get())) {
            error_ = LpTextError();
            error_.message = "cannot be read: " + std::generic_category().message(errno);
            ok = false;
            break;
        }
        filled += got;
        std::size_t consumed = 0;
        if (!FeedLines(parser, data, filled, consumed)) {
            ok = false;
            break;
        }
        if (got == 0 || filled - consumed == kBlockSize) {
            // The input ended, or a line fills the whole block: the parser refuses what is left.
            ok = FinishInput(parser, data + consumed, filled - consumed);
            break;
        }
        std::memmove(data, data + consumed, filled - consumed);
        filled -= consumed;
    }
    return Accept(ok, parser.Series(), parser.Experiment(), model);
}

std::string LpTextReader::ErrorLine(const std::string& fileName) const {
    if (error_.line == 0) return fileName + ": " + error_.message;
    return fileName + ":" + std::to_string(error_.line) + ":" + std::to_string(error_.column) + ": " +
           error_.message;
}

}  // namespace orvanta_reader
