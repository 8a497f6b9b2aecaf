/*
 * Collects a problem as a reader finds it and decides whether it can be solved as a packing
 * problem. A row or column is known by its index into parallel vectors, and the builder's name
 * maps lead from a name to that index. Rows and columns must be added before coefficients can
 * refer to them. Once reading is over, Accept checks the finished Problem without changing it and
 * touches the model only after the last check has passed. The number and message helpers at the
 * end give refusals a uniform, printable form.
 */
#include "Problem.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "Bits.h"
#include "NumberText.h"

namespace orvanta_formats {
namespace {

// Held as a double so that a right part is compared before it is cast: casting a value beyond the
// range of int would be undefined. 2147483647 is exact in a double.
constexpr double kMaxRightPart = std::numeric_limits<int>::max();
constexpr char kNotPacking[] = " (only 0/1 packing models can be solved)";
constexpr std::size_t kShownLength = 40;

// Returns false in every case, so that a check can set the message and leave Accept in one return
// statement.
bool Refuse(std::string& problem, const std::string& what) {
    problem = what + kNotPacking;
    return false;
}

// Infinity counts as whole here, so the caller has to test the range as well.
bool IsWhole(double value) { return std::floor(value) == value; }

// The limits make the numbers of rows and columns fit both the model and an index.
int Index(std::size_t size) { return static_cast<int>(size); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// By column, the least right part of the rows that hold it (infinity for none): no solution
// takes the column above it, so an upper bound at least that large changes nothing. Computed
// only when some column has a finite upper bound.
std::vector<double> LeastRightParts(const Problem& p) {
    // A column held by no row keeps infinity, so any finite upper bound on it is a real
    // restriction and is refused later.
    std::vector<double> least(p.columnNames.size(), kInfinity);
    bool bounded = false;
    for (const double upper : p.columnUpper) bounded = bounded || upper < kInfinite;
    if (!bounded) return least;
    for (std::size_t i = 0; i < p.ones.size(); ++i) {
        const double right = p.rowUpper[i];
        const std::vector<std::uint64_t>& bits = p.ones[i];
        for (std::size_t w = 0; w < bits.size(); ++w)
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                // Bit b of word w stands for column w * 64 + b, and word &= word - 1 clears the
                // lowest set bit. A word with bits 1 and 3 set is thus visited twice, for columns
                // w * 64 + 1 and w * 64 + 3.
                double& value = least[w * 64 + static_cast<std::size_t>(LowestBit(word))];
                if (right < value) value = right;
            }
    }
    return least;
}

}  // namespace

// Extends every per-row vector by one entry, which keeps them all indexable by the same row
// number. A new row is free on both sides and has no coefficients until the reader sets them.
int ProblemBuilder::AddRow(std::string_view name, std::string& problem) {
    if (p_.rowNames.size() >= static_cast<std::size_t>(kMaxCount)) {
        problem = TooMany("rows");
        return -1;
    }
    const int row = Index(p_.rowNames.size());
    p_.rowNames.emplace_back(name);
    // The key must view the stored string, not the argument, whose text may be gone after the
    // call. For a repeated name emplace keeps the earlier entry, so look-ups find the first row of
    // that name.
    rowIndex_.emplace(p_.rowNames.back(), row);
    p_.rowLower.push_back(-kInfinity);
    p_.rowUpper.push_back(kInfinity);
    p_.ones.emplace_back();
    // kMaxCount is larger than any column index (at most 4999), so the first odd coefficient
    // always replaces it.
    p_.oddColumn.push_back(kMaxCount);
    p_.oddValue.push_back(0.0);
    return row;
}

// Works like AddRow for the per-column vectors, with objectiveSet_ growing alongside them. A
// column that never appears in the objective keeps the coefficient 0, which Accept refuses.
int ProblemBuilder::AddColumn(std::string_view name, std::string& problem) {
    if (p_.columnNames.size() >= static_cast<std::size_t>(kMaxCount)) {
        problem = TooMany("columns");
        return -1;
    }
    const int column = Index(p_.columnNames.size());
    p_.columnNames.emplace_back(name);
    columnIndex_.emplace(p_.columnNames.back(), column);
    p_.objective.push_back(0.0);
    objectiveSet_.push_back(false);
    p_.columnLower.push_back(0.0);
    p_.columnUpper.push_back(kInfinity);
    return column;
}

int ProblemBuilder::FindRow(std::string_view name) const {
    const auto found = rowIndex_.find(name);
    return found == rowIndex_.end() ? -1 : found->second;
}

int ProblemBuilder::FindColumn(std::string_view name) const {
    const auto found = columnIndex_.find(name);
    return found == columnIndex_.end() ? -1 : found->second;
}

// Gives -1 only when the name is new and the column limit is reached; problem is then set.
int ProblemBuilder::Column(std::string_view name, std::string& problem) {
    const int column = FindColumn(name);
    return column >= 0 ? column : AddColumn(name, problem);
}

// Only coefficients of exactly 1 go into the bit set. A 0 is dropped, and of other values just the
// one with the smallest column survives, whatever order they arrive in. Row and column must be
// indexes the builder handed out, since neither is checked.
bool ProblemBuilder::SetCoefficient(int row, int column, double value) {
    const auto r = static_cast<std::size_t>(row);
    if (value == 1.0) {
        std::vector<std::uint64_t>& bits = p_.ones[r];
        // Column 70 lands in word 1, bit 6. The row's vector grows only as far as its highest
        // column with a 1, so rows differ in length and loops must use bits.size().
        const auto word = static_cast<std::size_t>(column) / 64;
        const std::uint64_t bit = std::uint64_t{1} << (static_cast<unsigned>(column) % 64);
        if (bits.size() <= word) bits.resize(word + 1, 0);
        if ((bits[word] & bit) != 0) return false;
        bits[word] |= bit;
    } else if (value != 0.0 && column < p_.oddColumn[r]) {
        p_.oddColumn[r] = column;
        p_.oddValue[r] = value;
    }
    return true;
}

// The separate flag is needed because a stored 0 could be either the initial value or a
// coefficient written as 0.
bool ProblemBuilder::SetObjective(int column, double value) {
    const auto j = static_cast<std::size_t>(column);
    if (objectiveSet_[j]) return false;
    objectiveSet_[j] = true;
    p_.objective[j] = value;
    return true;
}

// Checks in a fixed order, so the same problem always gets the same message, and leaves the model
// alone until the loops have passed. The sizes come first because the later messages and the model
// depend on them.
bool Accept(const Problem& p, OVMathModel& model, std::string& problem) {
    const int rows = Index(p.rowNames.size());
    const int columns = Index(p.columnNames.size());
    if (rows < 1) return Refuse(problem, "it has no rows");
    if (columns < 1) return Refuse(problem, "it has no columns");
    if (rows > kMaxCount)
        return Refuse(problem, "it has " + std::to_string(rows) + " rows (at most 5000)");
    if (columns > kMaxCount)
        return Refuse(problem, "it has " + std::to_string(columns) + " columns (at most 5000)");
    // Maximizing the sum needs 1 for each column, minimizing its negative needs -1. The comparison
    // is exact, so 0.999 is refused.
    const double wanted = p.maximize ? 1.0 : -1.0;
    for (std::size_t j = 0; j < p.objective.size(); ++j) {
        if (p.objective[j] == wanted) continue;
        // + 0.0: a coefficient written as -0 reads 0.
        return Refuse(problem, std::string("the objective (") +
                                   (p.maximize ? "maximize" : "minimize") +
                                   ") has the coefficient " + ShortestText(p.objective[j] + 0.0) +
                                   " for column " + Shown(p.columnNames[j]) +
                                   " (the sum of all variables maximized, or its negative "
                                   "minimized)");
    }
    if (p.constant != 0.0)
        return Refuse(problem, "the objective has the constant " + ShortestText(p.constant));
    // These right parts are not yet checked themselves. That does no harm, as a row with an
    // unusable one is refused further down, before the model is filled.
    const std::vector<double> least = LeastRightParts(p);
    std::vector<bool> disputed(p.columnNames.size(), false);
    for (const int j : p.disputedUpper) disputed[static_cast<std::size_t>(j)] = true;
    for (std::size_t j = 0; j < p.columnNames.size(); ++j) {
        const std::string& name = p.columnNames[j];
        if (p.columnLower[j] != 0.0)
            return Refuse(problem, "column " + Shown(name) + " has the lower bound " +
                                       ShortestText(p.columnLower[j]) + " (bounds 0..infinity)");
        // With rows of right parts 3 and 7 holding the column, least is 3: an upper bound of 4
        // passes because no solution gets there, while 2 would cut off solutions and is refused.
        // The same test settles disputed bounds, where a bound of 1 passes if least is 0 or 1.
        if (p.columnUpper[j] >= kInfinite || p.columnUpper[j] >= least[j]) continue;
        if (disputed[j])
            return Refuse(problem, "column " + Shown(name) +
                                       " is integer by its marker with a lower bound alone: "
                                       "its upper bound is 1 to some readers, infinity to "
                                       "others (bounds 0..infinity)");
        return Refuse(problem, "column " + Shown(name) + " has the upper bound " +
                                   ShortestText(p.columnUpper[j]) + " (bounds 0..infinity)");
    }
    for (std::size_t i = 0; i < p.rowNames.size(); ++i) {
        const std::string& name = p.rowNames[i];
        const double lower = p.rowLower[i];
        const double upper = p.rowUpper[i];
        // A finite lower side rules the row out whatever its upper side is; the upper side only
        // selects the wording. Equal sides such as 5 and 5 are called an equation, 2 and 5 a
        // range.
        if (lower > -kInfinite) {
            const char* kind = upper >= kInfinite ? "a lower bound (>=)"
                               : lower == upper   ? "an equation (=)"
                                                  : "a range";
            return Refuse(problem,
                          "row " + Shown(name) + " is " + kind + ", not an upper bound (<=)");
        }
        if (upper >= kInfinite) return Refuse(problem, "row " + Shown(name) + " has no bound");
        if (upper < 0.0 || upper > kMaxRightPart || !IsWhole(upper))
            return Refuse(problem, "row " + Shown(name) + " has a right part of " +
                                       ShortestText(upper) + " (a whole number 0..2147483647)");
        // Also guards the look-up below: kMaxCount, the mark for no odd coefficient, is never less
        // than columns.
        if (p.oddColumn[i] < columns)
            return Refuse(problem,
                          "row " + Shown(name) + " has the coefficient " +
                              ShortestText(p.oddValue[i]) + " for column " +
                              Shown(p.columnNames[static_cast<std::size_t>(p.oddColumn[i])]));
    }
    model.SetNbOfRows(rows);
    model.SetNbOfColumns(columns);
    for (int i = 0; i < rows; ++i) {
        const std::vector<std::uint64_t>& bits = p.ones[static_cast<std::size_t>(i)];
        for (std::size_t w = 0; w < bits.size(); ++w)
            for (std::uint64_t word = bits[w]; word != 0; word &= word - 1) {
                model.SetMatrixValue(i, static_cast<int>(w * 64) + LowestBit(word), 1);
            }
        const double upper = p.rowUpper[static_cast<std::size_t>(i)];
        // A right part of 0 is not written, which relies on new rows of the model starting at 0.
        // The cast is exact, as upper was checked to be whole and within int.
        if (upper > 0.0) model.SetRightPartValue(i, static_cast<int>(upper));
    }
    return true;
}

std::string TooMany(const char* what) {
    return std::string("it has more than 5000 ") + what + kNotPacking;
}

// Leaves value untouched unless it returns Ok. The sign is taken off first because from_chars
// accepts no leading plus; a second sign, as in "+-5", then fails the test for a digit or point.
NumberRead ToNumber(std::string_view text, double& value) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (EqualsNoCase(text, "inf") || EqualsNoCase(text, "infinity")) {
        value = negative ? -kInfinity : kInfinity;
        return NumberRead::Ok;
    }
    // Only digits, a point and an exponent: from_chars would also take "nan" and "inf" spellings.
    if (text.empty() || text.size() > kMaxNameLength ||
        !((text[0] >= '0' && text[0] <= '9') || text[0] == '.'))
        return NumberRead::NotANumber;
    double read = 0.0;
    const char* end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, read);
    if (result.ec == std::errc::result_out_of_range) return NumberRead::OutOfRange;
    // The whole text must be used up: "12x" parses as 12 but stops at the x, so it is not a
    // number.
    if (result.ec != std::errc() || result.ptr != end) return NumberRead::NotANumber;
    value = negative ? -read : read;
    return NumberRead::Ok;
}

// The cast to unsigned char matters where char is signed: bytes from 0x80 up would otherwise be
// negative and turn into '?'. They pass through unchanged.
std::string Shown(std::string_view text) {
    std::string shown(text.substr(0, kShownLength));
    for (char& c : shown)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    if (text.size() > kShownLength) shown += "...";
    return shown;
}

std::string AtLine(int line, const std::string& text) {
    return "line " + std::to_string(line) + ": " + text;
}

// Folds only the letters A to Z, independent of the locale.
bool EqualsNoCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k)
        if (Lower(text[k]) != Lower(word[k])) return false;
    return true;
}

}  // namespace orvanta_formats
