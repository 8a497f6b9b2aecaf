// The root phase of the integer search on mid-size problems (CBC's preprocessing, cuts and
// heuristics at the root): the check that a solution mapped back from the preprocessed problem
// keeps every row, and the search with the phase against the search without it on sensor
// networks that the root settles.
#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "CaseNames.h"
#include "Engines.h"
#include "Instances.h"
#include "PackingProblem.h"
#include "PackingProblems.h"
#include "RootPhase.h"
#include "SearchSettings.h"
#include "orvanta/OVMathModel.h"
#include "orvanta/OVSolve.h"

namespace {

using orvanta_solver::KeepsEveryRow;
using orvanta_solver::PackingProblem;
using orvanta_solver::SearchSettings;

struct RowCase {
    std::string name;
    std::vector<double> x;
    bool keeps;
};

// Two rows of right part 2 over three columns ({0}, {0, 1}, {1}), each column bounded by 3.
// Each case is a fault the check must catch before a mapped-back solution is adopted: a row
// over its right part, a fraction (CBC's tolerances), a negative value, a value over its column's
// bound, a vector of another length (the preprocessed problem's columns).
const RowCase kRowCases[] = {
    {"within_every_row", {1, 1, 1}, true},
    {"at_the_right_parts", {2, 0, 2}, true},
    {"one_row_over", {1, 2, 0}, false},
    {"a_fraction", {1.5, 0, 0}, false},
    {"a_negative_value", {-1, 0, 0}, false},
    {"over_the_column_bound", {0, 0, 4}, false},
    {"too_few_values", {1, 1}, false},
};

void PrintTo(const RowCase& c, std::ostream* out) { *out << c.name; }

class MappedBackSolution : public ::testing::TestWithParam<RowCase> {};

TEST_P(MappedBackSolution, IsTakenOnlyWhenItKeepsEveryRow) {
    const RowCase& c = GetParam();
    const PackingProblem problem = ByColumns({{0}, {0, 1}, {1}}, {2, 2}, 3);
    EXPECT_EQ(KeepsEveryRow(problem, c.x), c.keeps);
}

INSTANTIATE_TEST_SUITE_P(Cases, MappedBackSolution, ::testing::ValuesIn(kRowCases),
                         CaseName<RowCase>);

orvanta_solver::EngineResult Solve(const PackingProblem& problem, const SearchSettings& settings) {
    orvanta_solver::SolveWatch watch{OVSolveOptions()};
    return orvanta_solver::SolveInteger(problem, watch, settings);
}

PackingProblem Named(const std::string& name) {
    OVMathModel model;
    EXPECT_TRUE(bench::FillNamed(name, model));
    return orvanta_solver::BuildPackingProblem(model);
}

// Sensor networks whose root the phase settles or nearly so (bench/DECISIONS.md#root-phase).
// Guards against a phase that claims an optimum its bound does not prove, loses the optimum, or
// hands back a vector of the preprocessed problem's columns: with the phase the search ends
// proven optimal at the objective of the search without it, with values that keep every row, and
// none of CBC's heuristics or cut generators prints.
TEST(RootPhase, SettlesWithTheSameOptimumAsTheSearchWithoutIt) {
    SearchSettings without;
    without.rootPhaseCells = 0;
    // The preprocessed problem's solution is mapped back, and the cuts at its root tighten the
    // bound: the phase with both.
    SearchSettings preprocessed;
    preprocessed.rootPhasePasses = 10;
    preprocessed.rootPhaseCuts = 1;
    // The first two the phase settles at its root, with no node of any search; the others go on
    // into the searches after it.
    const struct {
        const char* name;
        bool settled;
    } cases[] = {{"sensor-200@3", true},
                 {"sensor-300@4", true},
                 {"sensor-300@8", false},
                 {"setpack-200@1", false}};
    for (const auto& [name, settled] : cases) {
        const PackingProblem problem = Named(name);
        const orvanta_solver::EngineResult plain = Solve(problem, without);
        ASSERT_EQ(plain.status, orvanta_solver::SolveStatus::kOptimal);
        for (const SearchSettings& settings : {SearchSettings(), preprocessed}) {
            SCOPED_TRACE(std::string(name) + (settings.rootPhasePasses > 0 ? " preprocessed" : ""));
            ASSERT_TRUE(orvanta_solver::RootPhaseRuns(problem, settings));
            CaptureOutput capture;
            const orvanta_solver::EngineResult with = Solve(problem, settings);
            capture.Finish();
            EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
            ASSERT_EQ(with.status, orvanta_solver::SolveStatus::kOptimal);
            EXPECT_EQ(orvanta_solver::Objective(with.values),
                      orvanta_solver::Objective(plain.values));
            EXPECT_EQ(with.bound, orvanta_solver::Objective(with.values));
            EXPECT_TRUE(KeepsEveryRow(problem, with.values));
            if (settled) {
                EXPECT_EQ(with.nodes, 0);
            }
        }
        if (settled) {
            EXPECT_GT(plain.nodes, 0);
        }
    }
}

// Experiments are repeated and compared: the phase runs CBC's heuristics with node and pass
// counts only, so the same model gives the same values, bound and nodes on every solve, also when
// the phase alone does the short search's work.
TEST(RootPhase, TheSameModelGivesTheSameAnswer) {
    SearchSettings instead;
    instead.rootPhaseInstead = 1;
    instead.rootPhaseNodes = 50;
    const PackingProblem problem = Named("sensor-300@2");
    for (const SearchSettings& settings : {SearchSettings(), instead}) {
        const orvanta_solver::EngineResult first = Solve(problem, settings);
        const orvanta_solver::EngineResult second = Solve(problem, settings);
        EXPECT_EQ(first.status, orvanta_solver::SolveStatus::kOptimal);
        EXPECT_TRUE(KeepsEveryRow(problem, first.values));
        EXPECT_EQ(second.values, first.values);
        EXPECT_EQ(second.bound, first.bound);
        EXPECT_EQ(second.nodes, first.nodes);
    }
}

// A set-packing problem that the first two attempts leave open two units under the bound and the
// third, without the incumbent's cutoff, settles (bench/DECISIONS.md#root-phase). Guards against
// a third attempt that never runs, claims an optimum that the search without it does not reach,
// or proves a bound from its own search without the cutoff that is not the optimum: with it the
// search ends proven optimal within the phase's nodes, at the objective of the search without it.
TEST(RootPhase, TheThirdAttemptSettlesWithTheSameOptimum) {
    SearchSettings without;
    without.rootPhase3 = 0;
    const SearchSettings with;
    const PackingProblem problem = Named("setpack-200@3");
    const orvanta_solver::EngineResult plain = Solve(problem, without);
    const orvanta_solver::EngineResult third = Solve(problem, with);
    ASSERT_EQ(plain.status, orvanta_solver::SolveStatus::kOptimal);
    ASSERT_EQ(third.status, orvanta_solver::SolveStatus::kOptimal);
    EXPECT_EQ(orvanta_solver::Objective(third.values), orvanta_solver::Objective(plain.values));
    EXPECT_EQ(third.bound, orvanta_solver::Objective(third.values));
    EXPECT_TRUE(KeepsEveryRow(problem, third.values));
    const long long phaseNodes = with.rootPhaseNodes + with.rootPhase2Nodes + with.rootPhase3Nodes;
    EXPECT_LE(third.nodes, phaseNodes);
    EXPECT_GT(plain.nodes, with.rootPhaseNodes + with.rootPhase2Nodes);
}

// The order of the attempts (rootPhase3First, rootPhase3FirstGap): on a set-packing problem that
// the first attempt leaves two units under the bound and that a third attempt of one node leaves
// open, the attempts run in the order asked, the third first only where the room is at least the
// gap asked, the second left out where it is to give way, and every order ends proven at the same
// optimum with a vector that keeps every row. Guards against an order setting or gap that is not
// heard, an attempt run twice or left out where it should run.
TEST(RootPhase, TheAttemptsRunInTheOrderAsked) {
    const std::string first = "root phase";
    const std::string second = "root phase, second attempt";
    const std::string third = "root phase, third attempt";
    const struct {
        long long order;
        long long gap;
        std::vector<std::string> runs;
    } cases[] = {{0, 2, {first, second, third}},
                 {1, 2, {first, third, second}},
                 {1, 3, {first, second, third}},
                 {2, 2, {first, third}},
                 {2, 3, {first, second, third}}};
    const PackingProblem problem = Named("setpack-200@3");
    double optimum = -1;
    for (const auto& c : cases) {
        SCOPED_TRACE("rootPhase3First " + std::to_string(c.order) + ", gap " +
                     std::to_string(c.gap));
        SearchSettings settings;
        settings.rootPhase3First = c.order;
        settings.rootPhase3FirstGap = c.gap;
        settings.rootPhase3Nodes = 1;
        std::vector<std::string> runs;
        orvanta_solver::SolveWatch watch{OVSolveOptions()};
        const orvanta_solver::EngineResult result = orvanta_solver::SolveInteger(
            problem, watch, settings, [&runs](const char* name) {
                if (std::string(name).rfind("root phase", 0) == 0) runs.emplace_back(name);
            });
        ASSERT_EQ(result.status, orvanta_solver::SolveStatus::kOptimal);
        EXPECT_EQ(runs, c.runs);
        EXPECT_TRUE(KeepsEveryRow(problem, result.values));
        EXPECT_EQ(result.bound, orvanta_solver::Objective(result.values));
        if (optimum < 0) optimum = result.bound;
        EXPECT_EQ(result.bound, optimum);
    }
}

// The phase is left out where it costs more than it saves: dense problems and problems over its
// size.
TEST(RootPhase, IsLeftOutOnDenseAndLargeProblems) {
    EXPECT_FALSE(orvanta_solver::RootPhaseRuns(Named("dense-200@1"), SearchSettings()));
    for (const char* name : {"sensor-700@1501", "sensor-1000@1502"})
        EXPECT_FALSE(orvanta_solver::RootPhaseRuns(Named(name), SearchSettings())) << name;
    SearchSettings off;
    off.rootPhaseCells = 0;
    EXPECT_FALSE(orvanta_solver::RootPhaseRuns(Named("sensor-300@4"), off));
}

}  // namespace
