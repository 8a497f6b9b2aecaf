// The LP format of other solvers. Statements run across lines; a keyword ends the section before
// it. Keywords are reserved in any case; a label's colon and the second word of "subject to" and
// "such that" must be on the line of the word before them. A file without End is refused: it is
// most likely cut short.
#include <initializer_list>
#include <string>
#include <string_view>

#include "Readers.h"

namespace orvanta_formats {
namespace {

// Counting '\r' as blank lets files with Windows line ends read like any others.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
// Digits and '.' cannot begin a name, which is what lets "3x" split into the number 3 and the
// column x.
bool IsNameStart(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    constexpr std::string_view kSymbols = "!\"#$%&()/,;?@_`'{}|~";
    return kSymbols.find(c) != std::string_view::npos;
}
// The dot is allowed inside a name, so "s.t." arrives as one word for KeywordOf to compare.
bool IsNameChar(char c) { return IsNameStart(c) || IsDigit(c) || c == '.'; }

// Less stands for "<", "<=" and "=<", and Greater for the mirrored forms; strict and non-strict
// relations are not told apart. Other is a character with no meaning here, left for the parser to
// refuse.
enum class Kind { End, Name, Number, Plus, Minus, Colon, Less, Greater, Equal, Other };
// Other marks sections that are recognized only so that the reader can refuse them by name.
enum class Keyword {
    None,
    Maximize,
    Minimize,
    SubjectTo,
    Bounds,
    Generals,
    Binaries,
    Finish,
    Other
};

struct Token {
    Kind kind = Kind::End;
    Keyword keyword = Keyword::None;
    std::string_view text;  // valid until the next token
    double number = 0.0;
};

bool IsAny(std::string_view word, std::initializer_list<std::string_view> words) {
    for (const std::string_view w : words)
        if (EqualsNoCase(word, w)) return true;
    return false;
}

// Cuts the input into tokens on demand, holding one line at a time. Token texts are views into
// that line, so a name needed after the next call to Next must be copied first.
class Lexer {
public:
    Lexer(TextLines& lines, std::string& problem) : lines_(lines), problem_(problem) {}

    int Line() const { return lines_.LineNumber(); }

    // False means failure, with problem_ set. The end of the input is a success that leaves a
    // token of kind End.
    bool Next(Token& token) {
        token = Token();
        for (;;) {
            while (pos_ < line_.size() && IsBlank(line_[pos_])) ++pos_;
            // A backslash starts a comment: the loop drops the rest of the line and fetches the
            // next one.
            if (pos_ < line_.size() && line_[pos_] != '\\') break;
            if (!lines_.Next(line_)) {
                if (lines_.Failed()) {
                    problem_ = lines_.Problem();
                    return false;
                }
                // With the line emptied, Takes finds nothing after the end.
                line_ = std::string_view();
                pos_ = 0;
                return true;
            }
            pos_ = 0;
        }
        const std::size_t start = pos_;
        const char c = line_[pos_];
        const char after = pos_ + 1 < line_.size() ? line_[pos_ + 1] : '\0';
        if (IsNameStart(c)) {
            while (pos_ < line_.size() && IsNameChar(line_[pos_])) ++pos_;
            token.kind = Kind::Name;
            token.text = line_.substr(start, pos_ - start);
            if (token.text.size() > kMaxNameLength)
                return Fail("a name longer than 255 characters");
            // Called once pos_ is past the name, because a two-word keyword is completed from
            // there. The token's text remains the first word alone.
            token.keyword = KeywordOf(token.text);
            return true;
        }
        // A dot counts as a number only with a digit behind it: ".5" is one, a lone "." becomes
        // Other.
        if (IsDigit(c) || (c == '.' && IsDigit(after))) return NumberToken(token);
        ++pos_;
        token.kind = Kind::Other;
        switch (c) {
            case '+': token.kind = Kind::Plus; break;
            case '-': token.kind = Kind::Minus; break;
            case ':': token.kind = Kind::Colon; break;
            case '<': token.kind = Kind::Less; break;
            case '>': token.kind = Kind::Greater; break;
            case '=':
                // "=<" and "=>" are accepted as "<=" and ">=", and the second character is
                // consumed with the first.
                token.kind = after == '<' ? Kind::Less : after == '>' ? Kind::Greater : Kind::Equal;
                if (token.kind != Kind::Equal) ++pos_;
                break;
            default: break;
        }
        if ((c == '<' || c == '>') && after == '=') ++pos_;
        token.text = line_.substr(start, pos_ - start);
        return true;
    }

    // Whether c comes next on this line, after blanks; if so, it is passed.
    bool Takes(char c) {
        // The search runs on a copy of pos_, so a miss consumes nothing. It never loads another
        // line, which keeps the current token's text valid for a caller that has just found a
        // label.
        std::size_t k = pos_;
        while (k < line_.size() && IsBlank(line_[k])) ++k;
        if (k == line_.size() || line_[k] != c) return false;
        pos_ = k + 1;
        return true;
    }

private:
    bool Fail(const std::string& text) {
        problem_ = AtLine(Line(), text);
        return false;
    }

    // Reads an unsigned number; signs are separate tokens that the parser folds in.
    bool NumberToken(Token& token) {
        const std::size_t start = pos_;
        while (pos_ < line_.size() && IsDigit(line_[pos_])) ++pos_;
        if (pos_ < line_.size() && line_[pos_] == '.') ++pos_;
        while (pos_ < line_.size() && IsDigit(line_[pos_])) ++pos_;
        if (pos_ < line_.size() && (line_[pos_] == 'e' || line_[pos_] == 'E')) {
            std::size_t k = pos_ + 1;
            if (k < line_.size() && (line_[k] == '+' || line_[k] == '-')) ++k;
            // The 'e' belongs to the number only if a digit follows it, after an optional sign.
            // "3e2x" is 300 and then x, while "2e" is 2 and then the column e.
            if (k < line_.size() && IsDigit(line_[k])) {
                pos_ = k;
                while (pos_ < line_.size() && IsDigit(line_[pos_])) ++pos_;
            }
        }
        token.kind = Kind::Number;
        token.text = line_.substr(start, pos_ - start);
        if (token.text.size() > kMaxNameLength) return Fail("a number longer than 255 characters");
        switch (ToNumber(token.text, token.number)) {
            case NumberRead::Ok: return true;
            case NumberRead::OutOfRange:
                return Fail("the number " + Shown(token.text) + " is out of range");
            case NumberRead::NotANumber: break;
        }
        return Fail("expected a number, not " + Shown(token.text));
    }

    // The keyword that a name is, taking the second word of a two-word keyword from the line.
    Keyword KeywordOf(std::string_view word) {
        // Most names are columns: every keyword begins with one of these letters.
        const char first = static_cast<char>(word[0] | 0x20);
        // Setting bit 0x20 lowers an ASCII capital ('M' becomes 'm'). A new keyword with another
        // first letter must have that letter added here, or it will never be recognized.
        if (std::string_view("mesbgi").find(first) == std::string_view::npos) return Keyword::None;
        if (IsAny(word, {"max", "maximize", "maximise", "maximum"})) return Keyword::Maximize;
        if (IsAny(word, {"min", "minimize", "minimise", "minimum"})) return Keyword::Minimize;
        if (IsAny(word, {"st", "s.t.", "st."})) return Keyword::SubjectTo;
        if (IsAny(word, {"subject", "such"})) {
            std::size_t k = pos_;
            while (k < line_.size() && IsBlank(line_[k])) ++k;
            std::size_t end = k;
            while (end < line_.size() && IsNameChar(line_[end])) ++end;
            const std::string_view second = line_.substr(k, end - k);
            // Without its second word, "subject" or "such" is an ordinary column name; pos_ has
            // not moved, so whatever follows is still read.
            if (!EqualsNoCase(second, EqualsNoCase(word, "subject") ? "to" : "that"))
                return Keyword::None;
            pos_ = end;
            return Keyword::SubjectTo;
        }
        if (IsAny(word, {"bounds", "bound"})) return Keyword::Bounds;
        if (IsAny(word, {"general", "generals", "gen", "integer", "integers"}))
            return Keyword::Generals;
        if (IsAny(word, {"binary", "binaries", "bin"})) return Keyword::Binaries;
        if (EqualsNoCase(word, "end")) return Keyword::Finish;
        if (IsAny(word, {"semi", "semis", "sos"})) return Keyword::Other;
        return Keyword::None;
    }

    TextLines& lines_;
    std::string& problem_;
    std::string_view line_;
    std::size_t pos_ = 0;
};

bool IsRelation(const Token& t) {
    return t.kind == Kind::Less || t.kind == Kind::Greater || t.kind == Kind::Equal;
}
// Keywords are excluded, so a column cannot be called "bin" or "st": such a word ends the current
// section instead.
bool IsColumn(const Token& t) { return t.kind == Kind::Name && t.keyword == Keyword::None; }
bool IsSection(const Token& t) { return t.kind == Kind::Name && t.keyword != Keyword::None; }

// Parses by looking one token ahead. Constraint, Bound, Mark and Terms start on the token t they
// are given and, on success, leave t on the first token they did not use; Value instead stays on
// its last one. False means that problem_ holds the message, and callers just pass it on.
class LpReader {
public:
    LpReader(TextLines& lines, ProblemBuilder& builder, std::string& problem)
        : lines_(lines), lexer_(lines, problem), builder_(builder), problem_(problem) {}

    bool Read() {
        Token t;
        if (!lexer_.Next(t)) return false;
        if (t.kind == Kind::End && lines_.SawNothing()) {
            problem_ = "it is empty";
            return false;
        }
        // A problem without rows or columns is End alone, as GLPK writes it.
        if (t.keyword == Keyword::Finish) return true;
        if (t.keyword != Keyword::Maximize && t.keyword != Keyword::Minimize)
            return Expected("Maximize or Minimize", t);
        builder_.Result().maximize = t.keyword == Keyword::Maximize;
        if (!lexer_.Next(t)) return false;
        // The objective's label is optional and is dropped. Without the colon, t is still the
        // first column of the sum.
        if (IsColumn(t) && lexer_.Takes(':') && !lexer_.Next(t)) return false;
        // Row -1 directs the terms to the objective, where, unlike in a row, a constant is
        // accepted.
        if (!Terms(t, -1, builder_.Result().constant)) return false;
        for (;;) {
            if (t.kind == Kind::End) {
                problem_ = AtLine(lexer_.Line(), "the file ends without End");
                return false;
            }
            if (!IsSection(t)) return Expected("+, - or a section", t);
            const Keyword section = t.keyword;
            switch (section) {
                // Reading stops here, so text after End is not looked at.
                case Keyword::Finish: return true;
                case Keyword::Maximize:
                case Keyword::Minimize: return Error("a second objective");
                case Keyword::Other:
                    return Error("the section " + Shown(t.text) +
                                 " is not read (packing problems have none)");
                default: break;
            }
            if (!lexer_.Next(t)) return false;
            // Each pass reads one statement. A section may be empty, and sections may come in any
            // order or more than once.
            while (t.kind != Kind::End && !IsSection(t)) {
                const bool done = section == Keyword::SubjectTo ? Constraint(t)
                                  : section == Keyword::Bounds  ? Bound(t)
                                                                : Mark(t, section);
                if (!done) return false;
            }
        }
    }

private:
    bool Error(const std::string& text) { return Error(lexer_.Line(), text); }
    bool Error(int line, const std::string& text) {
        problem_ = AtLine(line, text);
        return false;
    }

    bool Expected(const std::string& what, const Token& t) {
        return Error("expected " + what + ", not " +
                     (t.kind == Kind::End ? std::string("the end of the file") : Shown(t.text)));
    }

    // The terms of an objective (row -1) or a row's left side; constants are added up, and
    // constantLine, when given, gets the line of the first. Ends at the first token that does
    // not continue the sum.
    bool Terms(Token& t, int row, double& constant, int* constantLine = nullptr) {
        // For "3 x - 2 y + 5" the passes set x to 3 and y to -2 and add 5 to constant. The next
        // pass then finds no sign and returns with t on the token after the 5.
        for (bool first = true;; first = false) {
            double sign = 1.0;
            bool signed_ = false;
            // Signs may pile up, each minus flipping the result: "- - 2 x" is 2 x.
            while (t.kind == Kind::Plus || t.kind == Kind::Minus) {
                if (t.kind == Kind::Minus) sign = -sign;
                signed_ = true;
                if (!lexer_.Next(t)) return false;
            }
            // Every term but the first needs a sign, so "3 x 2 y" stops at the 2 and the caller
            // reports what it expected there.
            if (!signed_ && !first) return true;
            if (t.kind == Kind::Number) {
                const double value = sign * t.number;
                // Taken before the next token is read, since that token may be on a later line and
                // the message should name the constant's own.
                const int line = lexer_.Line();
                if (!lexer_.Next(t)) return false;
                if (!IsColumn(t)) {
                    constant += value;
                    // 0 means that no constant has been met yet, so later ones do not move the
                    // line.
                    if (constantLine != nullptr && *constantLine == 0) *constantLine = line;
                    continue;
                }
                // Term must run before Next, because the column's name is a view that the next
                // token may invalidate.
                if (!Term(row, t.text, value) || !lexer_.Next(t)) return false;
            } else if (IsColumn(t)) {
                if (!Term(row, t.text, sign) || !lexer_.Next(t)) return false;
            } else if (signed_) {
                return Expected("a number or a column after the sign", t);
            } else {
                // An empty sum is valid: the objective may be followed directly by a section.
                return true;
            }
        }
    }

    bool Term(int row, std::string_view name, double value) {
        const int column = builder_.Column(name, problem_);
        if (column < 0) return false;
        // A false from either setter is reported as a repeated column, so "x + x <= 3" is refused
        // rather than added up to 2 x.
        if (row < 0 ? builder_.SetObjective(column, value)
                    : builder_.SetCoefficient(row, column, value))
            return true;
        return Error("column " + Shown(name) + " appears twice in " +
                     (row < 0
                          ? std::string("the objective")
                          : "row " + builder_.Result().rowNames[static_cast<std::size_t>(row)]));
    }

    // A number, signed or not, or an infinity; t is left on it.
    bool Value(Token& t, double& value, const std::string& what) {
        double sign = 1.0;
        while (t.kind == Kind::Plus || t.kind == Kind::Minus) {
            if (t.kind == Kind::Minus) sign = -sign;
            if (!lexer_.Next(t)) return false;
        }
        if (t.kind == Kind::Number) {
            value = sign * t.number;
            return true;
        }
        // The lexer has no keyword for infinity, so these words are ordinary names that get their
        // meaning only where a value is expected.
        if (t.kind == Kind::Name && IsAny(t.text, {"inf", "infinity"})) {
            value = sign * kInfinity;
            return true;
        }
        return Expected(what, t);
    }

    bool Constraint(Token& t) {
        std::string name;
        if (IsColumn(t) && lexer_.Takes(':')) {
            // Takes has moved past the colon but left t alone, so t still holds the label. It is
            // copied before Next overwrites it.
            name = t.text;
            if (!lexer_.Next(t)) return false;
        } else {
            // The number is the count of row names held before this row is added: with two already
            // there, the row becomes "R2". Labelled rows count as well.
            name = "R" + std::to_string(builder_.Result().rowNames.size());
        }
        // The row is created before its terms are read, since they are stored by its index.
        const int row = builder_.AddRow(name, problem_);
        if (row < 0) return false;
        double constant = 0.0;
        int constantLine = 0;
        if (!Terms(t, row, constant, &constantLine)) return false;
        // The readers of GLPK and CoinUtils take no constant on the left of a row (one refuses
        // it, the other misreads it): refused too, rather than read as some other row.
        if (constantLine != 0)
            return Error(constantLine, "a constant on the left of row " + Shown(name) +
                                           " (only its right part may be a number)");
        if (!IsRelation(t)) return Expected("<=, >= or = in row " + Shown(name), t);
        const Kind relation = t.kind;
        double right = 0.0;
        if (!lexer_.Next(t) ||
            !Value(t, right, "a number after the relation of row " + Shown(name)))
            return false;
        Problem& p = builder_.Result();
        const auto i = static_cast<std::size_t>(row);
        // "<=" sets the upper limit only, ">=" the lower only, and "=" passes both tests: "= 5"
        // makes both 5. A side that is not set keeps the value it had from AddRow.
        if (relation != Kind::Greater) p.rowUpper[i] = right;
        if (relation != Kind::Less) p.rowLower[i] = right;
        return lexer_.Next(t);
    }

    // "x <= 4" bounds the column from above, "4 <= x" from below.
    void Apply(int column, Kind relation, double value, bool columnFirst) {
        Problem& p = builder_.Result();
        const auto j = static_cast<std::size_t>(column);
        // Turning the sides around turns the meaning: in "4 >= x" the relation is not Less and the
        // column is not first, so the two are equal and 4 is an upper bound. For Equal both lines
        // below apply.
        const bool upper = (relation == Kind::Less) == columnFirst;
        if (relation == Kind::Equal || upper) p.columnUpper[j] = value;
        if (relation == Kind::Equal || !upper) p.columnLower[j] = value;
    }

    bool Bound(Token& t) {
        double value = 0.0;
        if (IsColumn(t)) {
            // Copied because the messages below need the name after t has moved on.
            const std::string name(t.text);
            const int column = builder_.Column(t.text, problem_);
            if (column < 0 || !lexer_.Next(t)) return false;
            // "free" is no keyword to the lexer; it has this meaning only right after a column in
            // a bound.
            if (t.kind == Kind::Name && EqualsNoCase(t.text, "free")) {
                // Both sides are set, so limits given earlier for the column are lifted.
                Apply(column, Kind::Greater, -kInfinity, true);
                Apply(column, Kind::Less, kInfinity, true);
                return lexer_.Next(t);
            }
            if (!IsRelation(t)) return Expected("<=, >=, = or free after " + Shown(name), t);
            const Kind relation = t.kind;
            if (!lexer_.Next(t) || !Value(t, value, "a number after " + Shown(name))) return false;
            Apply(column, relation, value, true);
            return lexer_.Next(t);
        }
        if (t.kind != Kind::Number && t.kind != Kind::Plus && t.kind != Kind::Minus)
            return Expected("a bound", t);
        if (!Value(t, value, "a bound") || !lexer_.Next(t)) return false;
        if (!IsRelation(t)) return Expected("<=, >= or = in a bound", t);
        const Kind relation = t.kind;
        if (!lexer_.Next(t)) return false;
        if (!IsColumn(t)) return Expected("a column in a bound", t);
        const int column = builder_.Column(t.text, problem_);
        if (column < 0 || !lexer_.Next(t)) return false;
        // The value stood on the left, hence false; only the side it limits changes.
        Apply(column, relation, value, false);
        // "0 <= x <= 4" has set the lower bound 0 by now, and the second relation, with the column
        // first, sets the upper bound 4. Without a second relation, t already begins the next
        // statement.
        if (!IsRelation(t)) return true;
        const Kind second = t.kind;
        if (!lexer_.Next(t) || !Value(t, value, "a number in a bound")) return false;
        Apply(column, second, value, true);
        return lexer_.Next(t);
    }

    // A column of Generals (its integer mark changes nothing accepted) or Binaries (0..1).
    bool Mark(Token& t, Keyword section) {
        if (!IsColumn(t)) return Expected("a column", t);
        const int column = builder_.Column(t.text, problem_);
        if (column < 0) return false;
        if (section == Keyword::Binaries) {
            // Replaces whatever bounds the column had. Sections apply in file order, so a Bounds
            // section after this one can change them again.
            Apply(column, Kind::Greater, 0.0, true);
            Apply(column, Kind::Less, 1.0, true);
        }
        return lexer_.Next(t);
    }

    TextLines& lines_;
    Lexer lexer_;
    ProblemBuilder& builder_;
    std::string& problem_;
};

}  // namespace

bool ReadLp(TextLines& lines, ProblemBuilder& builder, std::string& problem) {
    // Rows and columns go into the builder as they are read, so after a false it may hold part of
    // the problem; use its result only after true.
    return LpReader(lines, builder, problem).Read();
}

}  // namespace orvanta_formats
