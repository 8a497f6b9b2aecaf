// What the MPS and LP readers deliver, and the rules by which a problem is accepted as a packing
// problem (Accept). The readers state the file's problem as written: its sense, its coefficients,
// its bounds; Accept alone decides whether it is the sum of all columns maximized over 0/1 rows.
#ifndef ORVANTA_FORMATS_PROBLEM_H
#define ORVANTA_FORMATS_PROBLEM_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "orvanta/OVMathModel.h"

namespace orvanta_formats {

// The model's limit for rows and columns: a reader stops as soon as a file declares more.
constexpr int kMaxCount = 5000;
// Longer names or numbers are refused: no file of a packing problem needs them.
constexpr std::size_t kMaxNameLength = 255;
// The convention of the formats' writers (CoinUtils among them): a bound at or beyond this is
// infinite.
constexpr double kInfinite = 1e30;
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A problem as a file states it. Each row keeps the columns of its coefficients 1 as bits, and
// only the leftmost of its other coefficients, which is all that a refusal names.
struct Problem {
    bool maximize = false;
    // The objective's constant term, as the file states it.
    double constant = 0.0;
    // Deques: the name index below holds views of these strings, which must not move.
    std::deque<std::string> rowNames;
    std::deque<std::string> columnNames;
    std::vector<double> objective;
    std::vector<double> columnLower;
    std::vector<double> columnUpper;
    // Columns whose upper bound readers take differently, 1 or infinity (an integer marker and
    // a lower bound alone): accepted only where 1 changes nothing.
    std::vector<int> disputedUpper;
    std::vector<double> rowLower;
    std::vector<double> rowUpper;
    std::vector<std::vector<std::uint64_t>> ones;
    std::vector<int> oddColumn;  // kMaxCount when the row has no such coefficient
    std::vector<double> oddValue;
};

// Builds a Problem while a reader goes through a file, with the name look-ups and the limits.
class ProblemBuilder {
public:
    Problem& Result() { return p_; }

    // The index of the new row or column, or -1 beyond kMaxCount (problem says so).
    int AddRow(std::string_view name, std::string& problem);
    int AddColumn(std::string_view name, std::string& problem);
    // -1 when there is none of that name.
    int FindRow(std::string_view name) const;
    int FindColumn(std::string_view name) const;
    // The column of that name, added (objective 0, bounds 0..infinity) when it is new.
    int Column(std::string_view name, std::string& problem);

    // Stores a coefficient; false for a second coefficient 1 of the same cell.
    bool SetCoefficient(int row, int column, double value);
    // Stores an objective coefficient; false for the second of a column.
    bool SetObjective(int column, double value);

private:
    Problem p_;
    std::unordered_map<std::string_view, int> rowIndex_;
    std::unordered_map<std::string_view, int> columnIndex_;
    std::vector<bool> objectiveSet_;
};

// Fills the model when the problem is a packing problem (an upper bound of a column at least the
// least right part of the rows holding it changes nothing and is taken); otherwise problem names
// the first thing that does not fit, in the order sizes, objective, column bounds, rows (each: its kind, its right
// part, its coefficients by column).
bool Accept(const Problem& p, OVMathModel& model, std::string& problem);

// "it has more than 5000 rows" and the like, with the note that only packing problems are solved.
std::string TooMany(const char* what);

// A number of a file: decimal, with an optional sign, or inf/infinity in any case (also signed).
enum class NumberRead { Ok, NotANumber, OutOfRange };
NumberRead ToNumber(std::string_view text, double& value);

// A piece of a file as a message shows it: cut after 40 bytes, control bytes as '?'.
std::string Shown(std::string_view text);
// "line N: " and the text.
std::string AtLine(int line, const std::string& text);

bool EqualsNoCase(std::string_view text, std::string_view word);

}  // namespace orvanta_formats

#endif
