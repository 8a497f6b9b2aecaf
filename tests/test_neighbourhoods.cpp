// The neighbourhood search around an incumbent: the columns on which the incumbent and the LP
// agree keep their values, the others are searched by CBC within the room the kept ones leave,
// and only a better whole solution comes back.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "CaseNames.h"
#include "Neighbourhoods.h"
#include "PackingProblems.h"
#include "SearchSettings.h"
#include "orvanta/OVSolve.h"

namespace {

constexpr double kLarge = 2147483647.0;

struct NeighbourhoodCase {
    std::string name;
    std::vector<std::vector<int>> columns;
    std::vector<double> rightParts;
    std::vector<double> incumbent;
    std::vector<double> lp;
    bool stopped;  // the solve was asked to stop before the search
    std::vector<double> expected;
};

// Each case is a fault: a better use of the free columns missed, an agreeing column changed or
// its room given to the free ones, a solution no better than the incumbent handed back as news,
// a search with nothing set free, a search after a stop.
const NeighbourhoodCase kCases[] = {
    {"finds_the_better_use", {{0}, {0, 1}, {1}}, {1, 1}, {0, 1, 0}, {1, 0, 1}, false, {1, 0, 1}},
    {"keeps_the_agreeing_columns",
     {{0}, {0, 1}, {1}},
     {1, 2},
     {1, 0, 1},
     {1, 0, 2},
     false,
     {1, 0, 2}},
    {"nothing_better_is_nothing",
     {{0, 2}, {0, 1}, {1, 2}},
     {1, 1, 1},
     {1, 0, 0},
     {0.5, 0.5, 0.5},
     false,
     {}},
    {"agreement_everywhere_sets_nothing_free", {{0}, {0}}, {2}, {1, 0}, {1, 0}, false, {}},
    {"a_stop_ends_it", {{0}, {0, 1}, {1}}, {1, 1}, {0, 1, 0}, {1, 0, 1}, true, {}},
};

void PrintTo(const NeighbourhoodCase& c, std::ostream* out) { *out << c.name; }

class NeighbourhoodSearch : public ::testing::TestWithParam<NeighbourhoodCase> {};

TEST_P(NeighbourhoodSearch, ReturnsOnlyABetterWholeSolution) {
    const NeighbourhoodCase& c = GetParam();
    const orvanta_solver::PackingProblem problem = ByColumns(c.columns, c.rightParts, kLarge);
    orvanta_solver::SolveWatch watch{OVSolveOptions()};
    if (c.stopped) watch.Stop(orvanta_solver::StopReason::kCallback);
    const orvanta_solver::Neighbourhood plain{0, 0, 1000};
    EXPECT_EQ(orvanta_solver::SearchNeighbourhood(problem, c.incumbent, c.lp.data(), plain, watch,
                                                  orvanta_solver::SearchSettings()),
              c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, NeighbourhoodSearch, ::testing::ValuesIn(kCases),
                         CaseName<NeighbourhoodCase>);

}  // namespace
