// Whole solutions from LP values: floor and fill (the repair that every CBC and neighbourhood
// solution goes through) and the diving incumbent, on small problems whose answers are known, the
// dive and the depth-first dive on clique rows on scripted LPs that record what they are asked.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "CaseNames.h"
#include "PackingProblems.h"
#include "Rounding.h"
#include "SearchSettings.h"

namespace {

using orvanta_solver::PackingProblem;

constexpr double kLarge = 2147483647.0;

struct FillCase {
    std::string name;
    std::vector<std::vector<int>> columns;
    std::vector<double> rightParts;
    double bound;
    std::vector<double> x;
    std::vector<double> expected;
};

// Each case is a fault: the room left unused, the fill in column order instead of the largest
// fractional part first, a row left over its right part by a value a hair below a whole number, a
// bound or the value 0 crossed, a column raised by the room of one of its rows only.
const FillCase kFillCases[] = {
    {"fills_the_room_left", {{0}, {0}}, {3}, kLarge, {1, 0}, {3, 0}},
    {"largest_fraction_first", {{0}, {0}}, {2}, kLarge, {0.4, 1.6}, {0, 2}},
    {"mends_an_overfull_row", {{0}, {0}}, {2}, kLarge, {1.99999995, 1}, {1, 1}},
    {"keeps_the_bound", {{0}}, {9}, 2, {3.5}, {2}},
    {"never_below_zero", {{0}, {0}}, {1}, kLarge, {-3e-7, 1}, {0, 1}},
    {"the_tighter_row_holds", {{0, 1}, {0}}, {5, 2}, kLarge, {0, 0}, {2, 3}},
};

void PrintTo(const FillCase& c, std::ostream* out) { *out << c.name; }

class FloorAndFill : public ::testing::TestWithParam<FillCase> {};

TEST_P(FloorAndFill, GivesAWholeSolutionThatKeepsEveryRow) {
    const FillCase& c = GetParam();
    const PackingProblem problem = ByColumns(c.columns, c.rightParts, c.bound);
    EXPECT_EQ(orvanta_solver::FloorAndFill(problem, c.x.data()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, FloorAndFill, ::testing::ValuesIn(kFillCases),
                         CaseName<FillCase>);

// An LP that answers each solve from a script and records the lower bounds it is given; past the
// script's end it is no longer optimal.
class ScriptedLp : public orvanta_solver::DiveLp {
public:
    explicit ScriptedLp(std::vector<std::vector<double>> answers) : answers_(std::move(answers)) {}
    bool Optimal() const override { return next_ < answers_.size(); }
    const double* Values() const override { return answers_[next_].data(); }
    void Resolve(const std::vector<double>& columnLower) override {
        asked_.push_back(columnLower);
        ++next_;
    }
    const std::vector<std::vector<double>>& Asked() const { return asked_; }

private:
    std::vector<std::vector<double>> answers_;
    size_t next_ = 0;
    std::vector<std::vector<double>> asked_;
};

struct DiveCase {
    std::string name;
    std::vector<std::vector<int>> columns;
    std::vector<double> rightParts;
    std::vector<std::vector<double>> answers;  // the LP's solutions, one per solve
    long long rounds;                           // settings.diveRounds
    std::vector<std::vector<double>> asked;     // the lower bounds of each solve again
    std::vector<double> expected;
};

// Each case is a fault: solving again when the LP is already whole, raising the smaller fraction,
// raising a column whose row has no whole unit of room, going on past diveRounds, and reading the
// values of an LP that is no longer optimal instead of finishing from the bounds.
const DiveCase kDiveCases[] = {
    {"a_whole_lp_is_taken_as_it_is", {{0}, {0}}, {2}, {{1, 1}}, 200, {}, {1, 1}},
    {"the_largest_fraction_rises", {{0}, {0}}, {1}, {{0.3, 0.7}, {0, 1}}, 200, {{0, 1}}, {0, 1}},
    {"no_rise_without_room",
     {{0}, {0, 1}, {1}},
     {1, 1},
     {{1, 0.8, 0.6}, {1, 0, 1}},
     200,
     {{1, 0, 1}},
     {1, 0, 1}},
    {"stops_after_its_rounds", {{0}, {1}}, {1, 1}, {{0.5, 0.5}, {1, 0.5}}, 1, {{1, 0}}, {1, 1}},
    {"ends_when_the_lp_fails", {{0}, {1}}, {1, 1}, {{0.5, 0.5}}, 200, {{1, 0}}, {1, 1}},
};

void PrintTo(const DiveCase& c, std::ostream* out) { *out << c.name; }

class Dive : public ::testing::TestWithParam<DiveCase> {};

TEST_P(Dive, RaisesTheLargestFractionsWhereTheRowsHaveRoom) {
    const DiveCase& c = GetParam();
    const PackingProblem problem = ByColumns(c.columns, c.rightParts, kLarge);
    orvanta_solver::SearchSettings settings;
    settings.diveRounds = c.rounds;
    ScriptedLp lp(c.answers);
    EXPECT_EQ(orvanta_solver::Dive(problem, lp, settings), c.expected);
    EXPECT_EQ(lp.Asked(), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Cases, Dive, ::testing::ValuesIn(kDiveCases), CaseName<DiveCase>);

// A FixingLp that answers each solve from a script and records the bounds it is given; past the
// script's end it is no longer optimal.
class ScriptedFixingLp : public orvanta_solver::FixingLp {
public:
    explicit ScriptedFixingLp(std::vector<std::vector<double>> answers)
        : answers_(std::move(answers)) {}
    bool Optimal() const override { return next_ < answers_.size(); }
    const double* Values() const override { return answers_[next_].data(); }
    void Resolve(const std::vector<double>& columnLower) override {
        Resolve(columnLower, std::vector<double>());
    }
    void Resolve(const std::vector<double>& columnLower,
                 const std::vector<double>& columnUpper) override {
        asked_.push_back({columnLower, columnUpper});
        ++next_;
    }
    const std::vector<std::vector<std::vector<double>>>& Asked() const { return asked_; }

private:
    std::vector<std::vector<double>> answers_;
    size_t next_ = 0;
    std::vector<std::vector<std::vector<double>>> asked_;
};

struct CliqueDiveCase {
    std::string name;
    double least;
    double enough;
    long long most;
    std::vector<std::vector<double>> answers;               // the LP's solutions, one per solve
    std::vector<std::vector<std::vector<double>>> asked;    // {lower, upper} of each solve again
    std::vector<double> expected;
};

// On the path 0 - 1 - 2 (rows {0, 1} and {1, 2} of right part 1), each case a fault: fixing the
// smaller value or the higher column of a tie, going on below the target instead of fixing the
// last column to 0, a second column changed with it, stopping at the first solution when the
// target can still rise, going on past its solves, or handing back a solution below `least`.
const CliqueDiveCase kCliqueDiveCases[] = {
    {"fixes_the_largest_value_and_takes_the_whole_lp",
     1, 2, 100,
     {{0.5, 0.5, 0.5}, {1, 0, 1}},
     {{{1, 0, 0}, {1, 1, 1}}},
     {1, 0, 1}},
    {"below_the_target_the_column_goes_to_0",
     2, 2, 100,
     {{0.5, 0.75, 0.75}, {0, 1, 0}, {1, 0, 1}},
     {{{0, 1, 0}, {1, 1, 1}}, {{0, 0, 0}, {1, 0, 1}}},
     {1, 0, 1}},
    {"a_solution_raises_the_target_and_the_best_is_kept",
     1, 3, 100,
     {{0.5, 0.5, 0.5}, {1, 0, 1}, {0, 1, 0}},
     {{{1, 0, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 1, 1}}},
     {1, 0, 1}},
    {"ends_after_its_solves",
     2, 2, 1,
     {{0.5, 0.75, 0.75}, {0, 1, 0}},
     {{{0, 1, 0}, {1, 1, 1}}},
     {}},
    {"nothing_below_least", 2, 2, 100, {{0.5, 0.5, 0.5}}, {}, {}},
};

void PrintTo(const CliqueDiveCase& c, std::ostream* out) { *out << c.name; }

class CliqueDive : public ::testing::TestWithParam<CliqueDiveCase> {};

TEST_P(CliqueDive, FixesOneColumnAtATimeAndGoesBackBelowTheTarget) {
    const CliqueDiveCase& c = GetParam();
    const PackingProblem problem = ByColumns({{0}, {0, 1}, {1}}, {1, 1}, kLarge);
    ASSERT_TRUE(orvanta_solver::CliqueRowsOnly(problem));
    ScriptedFixingLp lp(c.answers);
    EXPECT_EQ(orvanta_solver::CliqueDive(problem, lp, c.least, c.enough, c.most), c.expected);
    EXPECT_EQ(lp.Asked(), c.asked);
}

INSTANTIATE_TEST_SUITE_P(Cases, CliqueDive, ::testing::ValuesIn(kCliqueDiveCases),
                         CaseName<CliqueDiveCase>);

TEST(CliqueRowsOnly, NeedsEveryRightPartAtOne) {
    EXPECT_FALSE(orvanta_solver::CliqueRowsOnly(ByColumns({{0}, {0, 1}}, {1, 2}, kLarge)));
    EXPECT_FALSE(orvanta_solver::CliqueRowsOnly(ByColumns({{}}, {}, kLarge)));
}

}  // namespace
