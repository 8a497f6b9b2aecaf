// MPS, fixed and free. A data line is split at its blanks; in a file whose NAME line does not say
// FREE, a line whose fields by blanks do not fit its section, or name rows or columns that do not
// exist, is read by the fixed columns instead, where a name may hold blanks and a blank column
// name continues the column before. A field from the third on that begins with '$' starts a
// comment.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Readers.h"

namespace orvanta_formats {
namespace {

// One more than the six fields of a fixed line. Split stops here, so a count of 7 means "more than
// 6", and no section accepts it.
constexpr std::size_t kMaxFields = 7;

// The carriage return counts as a blank, so a CRLF line end never becomes part of the last field.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

struct Fields {
    // Views into the line that was split, not copies. They are good only while that line's text
    // is, so a name that must outlive the line has to be copied.
    std::string_view at[kMaxFields];
    std::size_t count = 0;  // kMaxFields: that many or more
};

// Only the count is reset; entries at or past it may be left from an earlier split and must not be
// read. A field is never empty here, unlike one taken by fixed columns.
void Split(std::string_view line, Fields& fields) {
    fields.count = 0;
    std::size_t k = 0;
    while (fields.count < kMaxFields) {
        while (k < line.size() && IsBlank(line[k])) ++k;
        if (k == line.size()) return;
        const std::size_t start = k;
        while (k < line.size() && !IsBlank(line[k])) ++k;
        fields.at[fields.count++] = line.substr(start, k - start);
    }
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The fields of fixed MPS, by their columns 2-3, 5-12, 15-22, 25-36, 40-47 and 50-61.
void FixedFields(std::string_view line, std::string_view (&fields)[6]) {
    // Zero-based starts for the one-based columns: columns 25-36 become start 24 and length 12. A
    // line that ends inside a field gives the part that is there, and one that ends before it
    // gives an empty field.
    constexpr std::size_t kStart[6] = {1, 4, 14, 24, 39, 49};
    constexpr std::size_t kLength[6] = {2, 8, 8, 12, 8, 12};
    for (std::size_t f = 0; f < 6; ++f)
        fields[f] = kStart[f] < line.size() ? Trimmed(line.substr(kStart[f], kLength[f]))
                                            : std::string_view();
}

// Blanks at the columns between the fields of fixed MPS (1, 4, 13-14, 23-24, 37-39, 48-49).
bool HasFixedLayout(std::string_view line) {
    // Zero-based as well. Positions past the end of the line count as blank, so short lines pass.
    // A nine-character name starting at index 4 reaches index 12 and rules the fixed layout out.
    constexpr std::size_t kBetween[] = {0, 3, 12, 13, 22, 23, 36, 37, 38, 47, 48};
    for (const std::size_t k : kBetween)
        if (k < line.size() && !IsBlank(line[k])) return false;
    return true;
}

// The bound types that take a value.
bool IsValuedBound(std::string_view type) {
    // SC is left out because its value is optional; BoundColumn and BoundLine treat it apart.
    return EqualsNoCase(type, "UP") || EqualsNoCase(type, "LO") || EqualsNoCase(type, "FX") ||
           EqualsNoCase(type, "LI") || EqualsNoCase(type, "UI");
}

// Accepted with or without the quotes, but unlike section words and bound types only in capitals.
bool IsMarker(std::string_view field) { return field == "'MARKER'" || field == "MARKER"; }

// The field of a bound line that names its column: TYPE SET COLUMN [VALUE] or TYPE COLUMN
// [VALUE], told apart by the count of fields and whether the type takes a value.
std::size_t BoundColumn(const Fields& fields) {
    const std::string_view type = fields.at[0];
    // "UP BND x 4" has four fields, so the column is field 2; "UP x 4" has three, so it is field
    // 1.
    if (IsValuedBound(type)) return fields.count == 4 ? 2 : 1;
    // Three fields after SC are read as set and column, never as column and value: a value for SC
    // needs the set name before it.
    if (EqualsNoCase(type, "SC")) return fields.count == 2 ? 1 : 2;
    return fields.count >= 3 ? 2 : 1;
}

// The order gives each section its bit in seen_: Rows is 3, so its bit is 8.
enum class Section { None, Name, Sense, Rows, Columns, Rhs, Ranges, Bounds };
enum class RowKind { L, G, E };

// What a row name of a data line stands for, besides a row of the problem.
constexpr int kObjectiveRow = -1;
constexpr int kFreeRow = -2;
constexpr int kUnknownRow = -3;

// Reads one file in a single pass. Read hands lines that start in the first column to SectionLine,
// which sets section_, and indented lines to DataLine, which has TakeFields split them and look up
// their names before the section's own method stores the values. Right parts and ranges are only
// collected on the way; Finish turns them into row bounds at ENDATA. The state is never reset, so
// each file needs a new reader.
class MpsReader {
public:
    MpsReader(TextLines& lines, ProblemBuilder& builder, std::string& problem)
        : lines_(lines), builder_(builder), problem_(problem) {}

    // The only way to true is ENDATA followed by Finish; lines after ENDATA are not read. Every
    // false return leaves a message in problem_.
    bool Read() {
        std::string_view line;
        while (lines_.Next(line)) {
            if (line.empty() || line[0] == '*' || Trimmed(line).empty()) continue;
            // The first character alone tells section from data, in free files too, so a data line
            // that is not indented is taken for a section.
            if (!IsBlank(line[0])) {
                if (!SectionLine(line)) return false;
                if (ended_) return Finish();
            } else if (!DataLine(line)) {
                return false;
            }
        }
        // A failed read is asked for first, so that it is not reported as an empty or cut-off
        // file.
        if (lines_.Failed()) {
            problem_ = lines_.Problem();
        } else if (lines_.SawNothing()) {
            problem_ = "it is empty";
        } else {
            problem_ = AtLine(lines_.LineNumber(), "the file ends without ENDATA");
        }
        return false;
    }

private:
    // Always false, so that callers can report and leave in one return statement.
    bool Error(const std::string& text) {
        problem_ = AtLine(lines_.LineNumber(), text);
        return false;
    }

    // Enters a section and marks it as seen. Each section may come once, since a second one is
    // refused even if the first held no data.
    bool Once(Section section, const char* name) {
        const unsigned bit = 1u << static_cast<unsigned>(section);
        if ((seen_ & bit) != 0) return Error(std::string("a second ") + name + " section");
        seen_ |= bit;
        section_ = section;
        return true;
    }
    bool Seen(Section section) const {
        return (seen_ & (1u << static_cast<unsigned>(section))) != 0;
    }

    bool SectionLine(std::string_view line) {
        Fields fields;
        Split(line, fields);
        // There is at least one field, because Read calls this only when the line's first
        // character is not blank.
        const std::string_view word = fields.at[0];
        if (EqualsNoCase(word, "NAME")) {
            // A second NAME ends here too, as the first has set its own bit. The section may be
            // missing altogether, and then free_ stays false.
            if (seen_ != 0) return Error("NAME after the first section");
            // The last field decides, so the problem's name may stand between: "NAME test FREE"
            // marks the file as free.
            free_ = fields.count >= 2 && EqualsNoCase(fields.at[fields.count - 1], "FREE");
            return Once(Section::Name, "NAME");
        }
        if (EqualsNoCase(word, "OBJSENSE")) {
            if (!Once(Section::Sense, "OBJSENSE")) return false;
            // The word may stand on the section line or on a data line of its own below it.
            if (fields.count < 2) return true;
            return Sense(fields.at[1]);
        }
        if (EqualsNoCase(word, "ROWS")) return Once(Section::Rows, "ROWS");
        if (EqualsNoCase(word, "ENDATA")) {
            ended_ = true;
            return true;
        }
        const bool columns = EqualsNoCase(word, "COLUMNS");
        const bool rhs = EqualsNoCase(word, "RHS");
        const bool ranges = EqualsNoCase(word, "RANGES");
        const bool bounds = EqualsNoCase(word, "BOUNDS");
        if (!columns && !rhs && !ranges && !bounds) return Error("unknown section " + Shown(word));
        // These three sections look up row names, so ROWS must come first. BOUNDS needs no such
        // check: it looks up columns, and a bound on a column not yet read is refused as unknown.
        if (!bounds && !Seen(Section::Rows))
            return Error(std::string(word.data(), word.size()) + " before ROWS");
        if (columns) return Once(Section::Columns, "COLUMNS");
        if (rhs) return Once(Section::Rhs, "RHS");
        if (ranges) return Once(Section::Ranges, "RANGES");
        return Once(Section::Bounds, "BOUNDS");
    }

    bool Sense(std::string_view word) {
        // Covers both places for the word: "OBJSENSE MAX" followed by a data line "MIN" is
        // refused. MIN itself changes nothing in the problem.
        if (senseRead_) return Error("a second word in OBJSENSE");
        senseRead_ = true;
        if (EqualsNoCase(word, "MAX") || EqualsNoCase(word, "MAXIMIZE")) {
            builder_.Result().maximize = true;
            return true;
        }
        if (EqualsNoCase(word, "MIN") || EqualsNoCase(word, "MINIMIZE")) return true;
        return Error("expected MAX or MIN in OBJSENSE, not " + Shown(word));
    }

    // Whether a data line of the section may have that many fields (for bounds: given its type).
    static bool Fits(Section section, const Fields& fields) {
        const std::size_t count = fields.count;
        // A valued type with only two fields does not fit, which gives the fixed columns a chance
        // to read the line.
        if (section == Section::Bounds && count >= 1 && IsValuedBound(fields.at[0]))
            return count == 3 || count == 4;
        switch (section) {
            case Section::Sense: return count == 1;
            case Section::Rows: return count == 2;
            // A column name with one or two pairs of row and value.
            case Section::Columns: return count == 3 || count == 5;
            case Section::Rhs:
            // One or two pairs, with or without a set name in front: an even count has none, an
            // odd count has one.
            case Section::Ranges: return count >= 2 && count <= 5;
            case Section::Bounds: return count >= 2 && count <= 4;
            default: return false;
        }
    }

    // Where the names of a data line lead: the rows of its entries, the column of a bound.
    struct Targets {
        // Two are enough, as no line that fits holds more than two entries. What was not resolved
        // stays unknown, and the section's method reports it.
        int rows[2] = {kUnknownRow, kUnknownRow};
        int column = -1;
    };

    // Whether the names of a line that fits its section are known; targets gets them.
    bool Resolves(const Fields& fields, Targets& targets) const {
        switch (section_) {
            case Section::Columns: {
                // A marker line names no row, so it has to pass before the lookup below.
                if (fields.count == 3 && IsMarker(fields.at[1])) return true;
                if (fields.at[0].empty() && column_ < 0) return false;
                // The row names are fields 1 and 3: with five fields k runs over 0 and 1, with
                // three only over 0.
                for (std::size_t k = 0; 2 * k + 1 < fields.count; ++k) {
                    targets.rows[k] = RowOf(fields.at[2 * k + 1]);
                    if (targets.rows[k] == kUnknownRow) return false;
                }
                return true;
            }
            case Section::Rhs:
            case Section::Ranges: {
                // The remainder skips the set name: five fields give rows at 1 and 3, four give
                // them at 0 and 2.
                for (std::size_t f = fields.count % 2, k = 0; f + 1 < fields.count; f += 2, ++k) {
                    targets.rows[k] = RowOf(fields.at[f]);
                    if (targets.rows[k] == kUnknownRow) return false;
                }
                return true;
            }
            case Section::Bounds:
                targets.column = builder_.FindColumn(fields.at[BoundColumn(fields)]);
                return targets.column >= 0;
            default: return true;
        }
    }

    // The fields of a data line in the order of free MPS, and where their names lead. In a file
    // not marked FREE, a line whose fixed columns are apart by blanks is read by them when its
    // fields by blanks do not fit the section or name what does not exist, and the fixed
    // columns do.
    bool TakeFields(std::string_view line, Fields& fields, Targets& targets) {
        Split(line, fields);
        // Starts at the third field, so the first two may begin with '$' as part of a name. Split
        // gives no empty field, so there is a first character to look at.
        for (std::size_t f = 2; f < fields.count; ++f) {
            if (fields.at[f][0] != '$') continue;
            // The line itself is cut as well, or the fixed columns would read the comment as data.
            // The field points into the line, so the difference of the pointers is its offset.
            line = line.substr(0, static_cast<std::size_t>(fields.at[f].data() - line.data()));
            fields.count = f;
            break;
        }
        const bool fits = Fits(section_, fields);
        // The reading by blanks wins whenever it fits and its names exist, even if the line also
        // has the fixed layout.
        if (fits && Resolves(fields, targets)) return LengthsFit(fields);
        // For example, a column line with the row name "my row" has four fields by blanks, which
        // fits nothing in COLUMNS, while the fixed columns keep the name whole. OBJSENSE has no
        // fixed columns.
        if (!free_ && section_ != Section::Sense && HasFixedLayout(line)) {
            std::string_view fixed[6];
            FixedFields(line, fixed);
            // Only row and bound lines use the first fixed field, for the kind or type. The others
            // start at the second, so that in both cases the order is that of the free form.
            const bool typed = section_ == Section::Rows || section_ == Section::Bounds;
            Fields byColumns;
            for (std::size_t f = typed ? 0 : 1; f < (typed ? 4u : 6u); ++f)
                byColumns.at[byColumns.count++] = fixed[f];
            // Only blank fields at the end are dropped, so that the count can be compared with the
            // section's. A blank one in front stays, as it is the sign of a continued column.
            while (byColumns.count > 0 && byColumns.at[byColumns.count - 1].empty())
                --byColumns.count;
            Targets byColumnsTargets;
            const bool fitsByColumns = Fits(section_, byColumns);
            // When the blanks did not fit at all, the fixed columns are taken even with unknown
            // names, so that the message names the row or column instead of a wrong count. When
            // the blanks did fit, the fixed columns must resolve to replace them.
            if (fitsByColumns && (Resolves(byColumns, byColumnsTargets) || !fits)) {
                // Without this, ColumnLine would store entries while column_ is still -1.
                if (section_ == Section::Columns && byColumns.at[0].empty() && column_ < 0)
                    return Error("a blank column name (continuing the column before) before the "
                                 "first column");
                fields = byColumns;
                targets = byColumnsTargets;
                return LengthsFit(fields);
            }
        }
        if (!fits)
            return Error("a line of " +
                         (fields.count == kMaxFields ? std::string("more than 6")
                                                     : std::to_string(fields.count)) +
                         " fields in " + SectionName());
        // Fits, but names what does not exist: the section's own line says which.
        targets = Targets();
        Resolves(fields, targets);
        return LengthsFit(fields);
    }

    // Runs on every line that is accepted, before any name is stored. Number fields are held to
    // the same length.
    bool LengthsFit(const Fields& fields) {
        for (std::size_t f = 0; f < fields.count; ++f)
            if (fields.at[f].size() > kMaxNameLength)
                return Error("a name longer than 255 characters");
        return true;
    }

    const char* SectionName() const {
        switch (section_) {
            case Section::Sense: return "OBJSENSE";
            case Section::Rows: return "ROWS";
            case Section::Columns: return "COLUMNS";
            case Section::Rhs: return "RHS";
            case Section::Ranges: return "RANGES";
            case Section::Bounds: return "BOUNDS";
            default: return "no section";
        }
    }

    bool DataLine(std::string_view line) {
        // NAME has no data lines, so data below it is refused just like data before the first
        // section.
        if (section_ == Section::None || section_ == Section::Name)
            return Error("expected a section, not " + Shown(Trimmed(line)));
        Fields fields;
        Targets targets;
        if (!TakeFields(line, fields, targets)) return false;
        switch (section_) {
            case Section::Sense: return Sense(fields.at[0]);
            case Section::Rows: return RowLine(fields);
            case Section::Columns: return ColumnLine(fields, targets);
            case Section::Rhs:
            case Section::Ranges: return RightLine(fields, targets);
            case Section::Bounds: return BoundLine(fields, targets);
            default: return false;
        }
    }

    bool Number(std::string_view text, double& value) {
        switch (ToNumber(text, value)) {
            case NumberRead::Ok: return true;
            case NumberRead::OutOfRange:
                return Error("the number " + Shown(text) + " is out of range");
            case NumberRead::NotANumber: break;
        }
        return Error("expected a number, not " + Shown(text));
    }

    int RowOf(std::string_view name) const {
        // The order of the lookups does not matter for the result: RowLine refuses a name that is
        // already known here, so a name is of one kind only.
        const int row = builder_.FindRow(name);
        if (row >= 0) return row;
        if (hasObjective_ && name == objectiveName_) return kObjectiveRow;
        // The check for an empty set avoids building a string for each lookup in files without
        // free rows.
        if (!freeRows_.empty() && freeRows_.count(std::string(name)) != 0) return kFreeRow;
        return kUnknownRow;
    }

    bool RowLine(const Fields& fields) {
        const std::string_view kind = fields.at[0];
        const std::string_view name = fields.at[1];
        // Checks against the objective and the dropped rows too, not only the rows of the problem.
        if (RowOf(name) != kUnknownRow) return Error("row " + Shown(name) + " is declared twice");
        if (EqualsNoCase(kind, "N")) {
            // The first N row becomes the objective; later ones are only remembered by name, so
            // that entries in them can be told from entries in unknown rows.
            if (!hasObjective_) {
                hasObjective_ = true;
                objectiveName_ = name;
                return true;
            }
            // Rows without a bound beside the objective are dropped, but count toward the limit.
            if (builder_.Result().rowNames.size() + freeRows_.size() >= kMaxCount) {
                problem_ = TooMany("rows");
                return false;
            }
            freeRows_.emplace(name);
            return true;
        }
        RowKind rowKind = RowKind::L;
        if (EqualsNoCase(kind, "G")) {
            rowKind = RowKind::G;
        } else if (EqualsNoCase(kind, "E")) {
            rowKind = RowKind::E;
        } else if (!EqualsNoCase(kind, "L")) {
            return Error("expected a row kind N, L, G or E, not " + Shown(kind));
        }
        if (builder_.Result().rowNames.size() + freeRows_.size() >= kMaxCount) {
            problem_ = TooMany("rows");
            return false;
        }
        if (builder_.AddRow(name, problem_) < 0) return false;
        // The three lists grow together with the builder's rows, so that one index serves them all
        // in Finish. A row without a right part keeps 0; a range needs NaN for "none", because 0
        // is a range a file can give.
        kinds_.push_back(rowKind);
        rightParts_.push_back(0.0);
        ranges_.push_back(std::nan(""));
        return true;
    }

    bool ColumnLine(const Fields& fields, const Targets& targets) {
        const std::string_view name = fields.at[0];
        // Comes before the name is used, since the first field of a marker line is not a column.
        if (fields.count == 3 && IsMarker(fields.at[1])) {
            const std::string_view mark = fields.at[2];
            if (mark == "'INTORG'" || mark == "INTORG") {
                // Holds for the columns that start from here on, until INTEND. It only affects
                // their default upper bound.
                integer_ = true;
                return true;
            }
            if (mark == "'INTEND'" || mark == "INTEND") {
                integer_ = false;
                return true;
            }
            return Error("expected 'INTORG' or 'INTEND' after 'MARKER', not " + Shown(mark));
        }
        Problem& p = builder_.Result();
        // A blank name (fixed columns only) continues the column before.
        if (!name.empty() &&
            (column_ < 0 || p.columnNames[static_cast<std::size_t>(column_)] != name)) {
            // The entries of a column must stand together: x, y, then x again is refused, while x
            // on several lines in a row goes on with the same column.
            if (builder_.FindColumn(name) >= 0)
                return Error("column " + Shown(name) + " appears again after other columns");
            column_ = builder_.AddColumn(name, problem_);
            if (column_ < 0) return false;
            // Integer columns without bounds are 0..1, as the engine's and GLPK's readers take
            // them.
            markerUpper_.push_back(integer_);
            disputed_.push_back(false);
            if (integer_) p.columnUpper.back() = 1.0;
        }
        for (std::size_t k = 0; 2 * k + 2 < fields.count; ++k)
            if (!Entry(targets.rows[k], fields.at[2 * k + 1], fields.at[2 * k + 2])) return false;
        return true;
    }

    // The number is checked for every known row, so a bad number in a dropped row is still an
    // error although its value is not used.
    bool Entry(int row, std::string_view rowName, std::string_view text) {
        double value = 0.0;
        if (row == kUnknownRow) return Error("unknown row " + Shown(rowName));
        if (!Number(text, value)) return false;
        if (row >= 0) {
            if (!builder_.SetCoefficient(row, column_, value)) return SecondEntry(rowName);
            return true;
        }
        if (row == kObjectiveRow) {
            if (!builder_.SetObjective(column_, value)) return SecondEntry(rowName);
            return true;
        }
        // A dropped row: the entry is read and forgotten.
        return true;
    }

    bool SecondEntry(std::string_view rowName) {
        // Taken from the builder and not from the line, because the name is blank on a line that
        // continues a column.
        const std::string& column =
            builder_.Result().columnNames[static_cast<std::size_t>(column_)];
        return Error("column " + Shown(column) + " has a second entry in row " + Shown(rowName));
    }

    // Only one set of right parts, ranges or bounds is read; a file naming another is refused
    // rather than read as some other problem.
    bool SameSet(std::string& set, bool& known, std::string_view name) {
        // A flag of its own tells "no set yet" from a set whose name is blank in the fixed
        // columns. Lines without a field for the set do not come here and may be mixed with the
        // named set.
        if (!known) {
            known = true;
            set = name;
            return true;
        }
        if (set == name) return true;
        return Error(std::string("a second ") + SectionName() + " set " + Shown(name) +
                     " (only one is read)");
    }

    bool RightLine(const Fields& fields, const Targets& targets) {
        const bool ranges = section_ == Section::Ranges;
        std::size_t f = 0;
        // An odd count means that a set name leads. RHS and RANGES remember their sets separately,
        // so the two names may differ.
        if (fields.count % 2 == 1) {
            if (!SameSet(ranges ? rangeSet_ : rhsSet_, ranges ? rangeSetKnown_ : rhsSetKnown_,
                         fields.at[0]))
                return false;
            f = 1;
        }
        for (std::size_t k = 0; f + 1 < fields.count; f += 2, ++k) {
            const int row = targets.rows[k];
            if (row == kUnknownRow) return Error("unknown row " + Shown(fields.at[f]));
            double value = 0.0;
            if (!Number(fields.at[f + 1], value)) return false;
            // A second value for the same row replaces the first. For the objective, a right part
            // of -5 gives the constant 5, and adding 0.0 turns the -0.0 of a right part 0 into a
            // plain 0. Ranges on the objective and values for dropped rows are ignored once their
            // numbers have been checked.
            if (row >= 0) {
                (ranges ? ranges_ : rightParts_)[static_cast<std::size_t>(row)] = value;
            } else if (row == kObjectiveRow && !ranges) {
                // The objective row's right-hand side is the negated constant.
                builder_.Result().constant = -value + 0.0;
            }
        }
        return true;
    }

    bool BoundLine(const Fields& fields, const Targets& targets) {
        const std::string_view type = fields.at[0];
        const bool valued = IsValuedBound(type);
        const bool plain = EqualsNoCase(type, "FR") || EqualsNoCase(type, "MI") ||
                           EqualsNoCase(type, "PL") || EqualsNoCase(type, "BV");
        const bool semi = EqualsNoCase(type, "SC");
        // Comes before the checks of set and column, so that a wrong type is named first.
        if (!valued && !plain && !semi) return Error("unknown bound type " + Shown(type));
        if (valued && fields.count == 2) return Error("a bound " + Shown(type) + " without a value");
        const std::size_t column = BoundColumn(fields);
        // A value after FR, MI, PL or BV is not even parsed: "FR BND x 0" is the same as "FR BND
        // x".
        const bool hasValue = valued || (semi && column + 1 < fields.count);
        // The column at field 2 means that field 1 is the set name.
        if (column == 2 && !SameSet(boundSet_, boundSetKnown_, fields.at[1])) return false;
        const int j = targets.column;
        if (j < 0) return Error("unknown column " + Shown(fields.at[column]));
        double value = 0.0;
        if (hasValue && !Number(fields.at[column + 1], value)) return false;
        Problem& p = builder_.Result();
        const auto c = static_cast<std::size_t>(j);
        double& lower = p.columnLower[c];
        double& upper = p.columnUpper[c];
        // LI is treated as LO and UI as UP; nothing here records that the column is integer.
        const bool lowerOnly = EqualsNoCase(type, "LO") || EqualsNoCase(type, "LI");
        if (lowerOnly) {
            lower = value;
            // The marker's upper bound 1 stays for GLPK's reader, not for the engine's.
            if (markerUpper_[c] && !disputed_[c]) {
                disputed_[c] = true;
                p.disputedUpper.push_back(j);
            }
            return true;
        }
        // Each type other than LO and LI settles the upper bound, so a later LO raises no doubt
        // about it.
        markerUpper_[c] = false;
        if (disputed_[c]) {
            disputed_[c] = false;
            // The doubt is taken back: LO and then UP 5 leaves the column out of the list. The
            // flag is set only together with the entry in the list, so find has something to
            // erase.
            p.disputedUpper.erase(std::find(p.disputedUpper.begin(), p.disputedUpper.end(), j));
        }
        if (EqualsNoCase(type, "UP") || EqualsNoCase(type, "UI")) {
            upper = value;
        } else if (EqualsNoCase(type, "FX")) {
            lower = value;
            upper = value;
        } else if (EqualsNoCase(type, "FR")) {
            lower = -kInfinity;
            upper = kInfinity;
        } else if (EqualsNoCase(type, "MI")) {
            // Only the lower bound moves; an upper bound set earlier stays.
            lower = -kInfinity;
        } else if (EqualsNoCase(type, "PL")) {
            upper = kInfinity;
        } else if (EqualsNoCase(type, "BV")) {
            lower = 0.0;
            upper = 1.0;
        } else {
            // Semi-continuous: 0 or lower..value; with lower 0 and no value, any x >= 0.
            upper = kInfinity;
            if (hasValue) upper = value;
        }
        return true;
    }

    // The rows' bounds from their kinds, right parts and ranges.
    bool Finish() {
        Problem& p = builder_.Result();
        // Waits until ENDATA because RHS and RANGES may come in either order, and the bounds need
        // both.
        for (std::size_t i = 0; i < kinds_.size(); ++i) {
            const double right = rightParts_[i];
            const double range = ranges_[i];
            double lower = -kInfinity;
            double upper = kInfinity;
            switch (kinds_[i]) {
                case RowKind::L:
                    upper = right;
                    // The sign of the range does not matter here: right part 10 with range 4 or -4
                    // gives 6..10 for L, and 10..14 for G.
                    if (!std::isnan(range)) lower = right - std::fabs(range);
                    break;
                case RowKind::G:
                    lower = right;
                    if (!std::isnan(range)) upper = right + std::fabs(range);
                    break;
                case RowKind::E:
                    lower = right;
                    upper = right;
                    // Here the sign picks the side: right part 10 with range 3 gives 10..13, with
                    // -3 it gives 7..10. NaN fails both comparisons, so a row without a range
                    // stays an equality, as does one with range 0.
                    if (range > 0.0) upper = right + range;
                    if (range < 0.0) lower = right + range;
                    break;
            }
            p.rowLower[i] = lower;
            p.rowUpper[i] = upper;
        }
        return true;
    }

    // Held by reference and owned by the caller, so all three must outlive the reader.
    TextLines& lines_;
    ProblemBuilder& builder_;
    std::string& problem_;
    Section section_ = Section::None;
    // One bit for each section entered, at the position of its Section value; ENDATA has none.
    unsigned seen_ = 0;
    bool free_ = false;
    bool ended_ = false;
    bool senseRead_ = false;
    bool hasObjective_ = false;
    std::string objectiveName_;
    std::unordered_set<std::string> freeRows_;
    std::vector<RowKind> kinds_;
    std::vector<double> rightParts_;
    std::vector<double> ranges_;  // NaN: none
    // The column that entries go to, or -1 before the first one. A continued line relies on it.
    int column_ = -1;
    bool integer_ = false;
    // By column: whether its upper bound is still the 1 of its integer marker; whether a lower
    // bound alone has left that 1 in doubt.
    std::vector<bool> markerUpper_;
    std::vector<bool> disputed_;
    std::string rhsSet_, rangeSet_, boundSet_;
    bool rhsSetKnown_ = false, rangeSetKnown_ = false, boundSetKnown_ = false;
};

}  // namespace

// On false the builder may hold part of a problem whose row bounds were not set from the file, so
// only a true result may be used.
bool ReadMps(TextLines& lines, ProblemBuilder& builder, std::string& problem) {
    return MpsReader(lines, builder, problem).Read();
}

}  // namespace orvanta_formats
