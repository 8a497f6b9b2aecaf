// The conflict structure of rows of right part 1: the cliques grown from them on small graphs whose
// maximal cliques are known, the rows that a clique holds dropped, the same whole solutions as the
// problem as given (a clique row too many would cut off an optimum), the cliques that an LP vector
// violates, and graph models solved by the integer search at their known optima. A fault here
// makes the search's LP lie about the model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "CaseNames.h"
#include "Cliques.h"
#include "Engines.h"
#include "Instances.h"
#include "PackingProblem.h"
#include "SearchSettings.h"
#include "SolveWatch.h"
#include "orvanta/OVMathModel.h"

namespace {

using orvanta_solver::CliqueCounts;
using orvanta_solver::ConflictGraph;
using orvanta_solver::PackingProblem;
using Rows = std::vector<std::vector<int>>;

// The problem of these rows (columns in increasing order) over `columns` columns of bound 1.
PackingProblem ByRows(int columns, const Rows& rows, const std::vector<double>& rightParts) {
    PackingProblem problem;
    problem.rows = static_cast<int>(rows.size());
    problem.columns = columns;
    problem.rowUpper = rightParts;
    problem.columnUpper.assign(static_cast<size_t>(columns), 1.0);
    problem.columnStarts.push_back(0);
    for (int j = 0; j < columns; ++j) {
        for (size_t r = 0; r < rows.size(); ++r)
            if (std::find(rows[r].begin(), rows[r].end(), j) != rows[r].end())
                problem.rowIndices.push_back(static_cast<int>(r));
        problem.columnStarts.push_back(static_cast<int>(problem.rowIndices.size()));
    }
    return problem;
}

// The rows of a problem with their right parts, in row order.
struct Row {
    std::vector<int> columns;
    double rightPart;
    bool operator==(const Row& other) const {
        return columns == other.columns && rightPart == other.rightPart;
    }
};
std::ostream& operator<<(std::ostream& out, const Row& row) {
    out << "{";
    for (const int j : row.columns) out << " " << j;
    return out << " } <= " << row.rightPart;
}
std::vector<Row> RowsOf(const PackingProblem& problem) {
    std::vector<Row> rows(static_cast<size_t>(problem.rows));
    for (int i = 0; i < problem.rows; ++i)
        rows[static_cast<size_t>(i)].rightPart = problem.rowUpper[static_cast<size_t>(i)];
    for (int j = 0; j < problem.columns; ++j)
        for (const int r : orvanta_solver::RowsOf(problem, j))
            rows[static_cast<size_t>(r)].columns.push_back(j);
    return rows;
}

Rows Edges(const Rows& pairs) { return pairs; }

struct MergeCase {
    std::string name;
    int columns;
    Rows rows;
    std::vector<double> rightParts;
    std::vector<Row> expected;  // the strengthened rows, in order
    int grown;
    int dropped;
    int mostGrown = 256;
};
std::ostream& operator<<(std::ostream& out, const MergeCase& c) { return out << c.name; }

class CliqueMerge : public testing::TestWithParam<MergeCase> {};

TEST_P(CliqueMerge, GrowsTheRowsIntoTheKnownMaximalCliques) {
    const MergeCase& c = GetParam();
    const PackingProblem problem = ByRows(c.columns, c.rows, c.rightParts);
    const ConflictGraph graph(problem);
    CliqueCounts counts;
    const PackingProblem strong = StrengthenCliques(problem, graph, c.mostGrown, &counts);
    EXPECT_EQ(RowsOf(strong), c.expected);
    EXPECT_EQ(counts.grown, c.grown);
    EXPECT_EQ(counts.dropped, c.dropped);
    EXPECT_EQ(strong.columns, problem.columns);
    EXPECT_EQ(strong.columnUpper, problem.columnUpper);
}

INSTANTIATE_TEST_SUITE_P(
    SmallGraphs, CliqueMerge,
    testing::Values(
        // The three edges of a triangle are one clique.
        MergeCase{"Triangle", 3, Edges({{0, 1}, {0, 2}, {1, 2}}), {1, 1, 1}, {{{0, 1, 2}, 1}},
                  3, 3},
        MergeCase{"K4", 4, Edges({{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}}),
                  std::vector<double>(6, 1), {{{0, 1, 2, 3}, 1}}, 6, 6},
        // A five-cycle's maximal cliques are its edges: nothing grows, nothing goes.
        MergeCase{"FiveCycle", 5, Edges({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 4}}),
                  std::vector<double>(5, 1),
                  {{{0, 1}, 1}, {{1, 2}, 1}, {{2, 3}, 1}, {{3, 4}, 1}, {{0, 4}, 1}}, 0, 0},
        // Two triangles on the edge 1-2: the edge goes to the first (column 0 before 3 on a tie).
        MergeCase{"TwoTrianglesOnAnEdge", 4, Edges({{0, 1}, {0, 2}, {1, 2}, {1, 3}, {2, 3}}),
                  std::vector<double>(5, 1), {{{0, 1, 2}, 1}, {{1, 2, 3}, 1}}, 5, 5},
        // A row and the edges that make it K4 with column 3.
        MergeCase{"RowAndEdges", 4, Rows{{0, 1, 2}, {0, 3}, {1, 3}, {2, 3}}, {1, 1, 1, 1},
                  {{{0, 1, 2, 3}, 1}}, 4, 4},
        // A row that another of right part 1 holds is dropped; a repeated row is kept once.
        MergeCase{"DominatedAndRepeatedRows", 4, Rows{{0, 1}, {0, 1, 2}, {0, 1, 2}, {2, 3}},
                  {1, 1, 1, 1}, {{{0, 1, 2}, 1}, {{2, 3}, 1}}, 1, 3},
        // Rows of right part 2 or more are no cliques and their pairs no conflicts: they stay
        // where they are, and a clique takes the place of the first row it grew from.
        MergeCase{"SensorRowsStayInPlace", 4, Rows{{0, 1}, {0, 1, 2, 3}, {1, 2}, {0, 2}},
                  {1, 2, 1, 1}, {{{0, 1, 2}, 1}, {{0, 1, 2, 3}, 2}}, 3, 3},
        MergeCase{"NoRowOfOne", 3, Rows{{0, 1}, {1, 2}}, {2, 3}, {{{0, 1}, 2}, {{1, 2}, 3}}, 0,
                  0},
        // A row longer than the growth takes stays as it is, unless a grown clique holds it.
        MergeCase{"LongRowHeldByAClique", 4, Rows{{0, 1, 2}, {0, 3}, {1, 3}, {2, 3}, {0, 1}},
                  {1, 1, 1, 1, 1}, {{{0, 1, 2, 3}, 1}}, 4, 5, 2},
        MergeCase{"LongRowKept", 5, Rows{{0, 1, 2}, {3, 4}}, {1, 1},
                  {{{0, 1, 2}, 1}, {{3, 4}, 1}}, 0, 0, 2}),
    CaseName<MergeCase>);

// Every vector of small whole values: the strengthened problem keeps exactly the vectors that
// the problem as given keeps, on random problems of right parts 1 to 3 and bounds 1 or 2.
TEST(CliqueMerge, KeepsTheSameWholeSolutionsOnRandomProblems) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 200; ++trial) {
        const int columns = 3 + static_cast<int>(random() % 5);
        const int rowCount = 2 + static_cast<int>(random() % 8);
        Rows rows;
        std::vector<double> rightParts;
        for (int i = 0; i < rowCount; ++i) {
            std::vector<int> row;
            for (int j = 0; j < columns; ++j)
                if (random() % 3 == 0) row.push_back(j);
            if (row.size() < 2) row = {0, columns - 1};
            rows.push_back(row);
            rightParts.push_back(random() % 3 == 0 ? 1.0 + random() % 3 : 1.0);
        }
        PackingProblem problem = ByRows(columns, rows, rightParts);
        for (double& bound : problem.columnUpper) bound = 1.0 + random() % 2;
        const ConflictGraph graph(problem);
        const PackingProblem strong = StrengthenCliques(problem, graph, 1 + trial % 4);
        std::vector<double> x(static_cast<size_t>(columns), 0.0);
        for (;;) {
            ASSERT_EQ(KeepsEveryRow(strong, x), KeepsEveryRow(problem, x)) << "trial " << trial;
            size_t k = 0;
            for (; k < x.size() && x[k] == 2; ++k) x[k] = 0;
            if (k == x.size()) break;
            x[k] += 1;
        }
        // Every row of right part 1 of the result is a clique of the graph.
        for (const Row& row : RowsOf(strong)) {
            if (row.rightPart >= 2) continue;
            for (size_t a = 0; a < row.columns.size(); ++a)
                for (size_t b = a + 1; b < row.columns.size(); ++b)
                    EXPECT_TRUE(graph.Conflict(row.columns[a], row.columns[b]));
        }
    }
}

struct ViolationCase {
    std::string name;
    int columns;
    Rows rows;
    std::vector<double> x;
    Rows expected;
};
std::ostream& operator<<(std::ostream& out, const ViolationCase& c) { return out << c.name; }

class ViolatedCliques : public testing::TestWithParam<ViolationCase> {};

TEST_P(ViolatedCliques, AreFoundMaximalAndOnce) {
    const ViolationCase& c = GetParam();
    const PackingProblem problem =
        ByRows(c.columns, c.rows, std::vector<double>(c.rows.size(), 1.0));
    const ConflictGraph graph(problem);
    EXPECT_EQ(orvanta_solver::ViolatedCliques(graph, c.x.data(), 100), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    SmallGraphs, ViolatedCliques,
    testing::Values(
        ViolationCase{"TriangleAtHalves", 3, {{0, 1}, {0, 2}, {1, 2}}, {0.5, 0.5, 0.5},
                      {{0, 1, 2}}},
        // The LP optimum of a five-cycle's edges violates no clique (its cliques are edges).
        ViolationCase{"FiveCycleAtHalves", 5, {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {0, 4}},
                      {0.5, 0.5, 0.5, 0.5, 0.5}, {}},
        // Grown to the maximal clique through a column at 0; the triangle of 3, 4, 5 at thirds
        // sums to 1 and is no cut.
        ViolationCase{"GrownThroughAZero", 6,
                      {{0, 1}, {0, 2}, {1, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {3, 5}, {4, 5}},
                      {0.5, 0.5, 0.5, 0, 1.0 / 3, 1.0 / 3},
                      {{0, 1, 2, 3}}},
        ViolationCase{"WholeValuesSeedNothing", 3, {{0, 1}, {0, 2}, {1, 2}}, {1, 1, 0}, {}}),
    CaseName<ViolationCase>);

TEST(CliqueRows, AreAddedAfterTheRowsOfTheProblem) {
    const PackingProblem problem = ByRows(4, {{0, 1}, {1, 2, 3}}, {1, 2});
    const PackingProblem with = orvanta_solver::WithCliqueRows(problem, {{0, 2}, {1, 3}});
    EXPECT_EQ(RowsOf(with), (std::vector<Row>{
                                {{0, 1}, 1}, {{1, 2, 3}, 2}, {{0, 2}, 1}, {{1, 3}, 1}}));
}

// Graph models whose optima are known, solved by the integer search with and without cliques:
// every one proven at its optimum, its values keeping every row of the model. The rows of queens
// are cliques already, the others edges.
struct KnownOptimum {
    std::string name;
    int optimum;
};
std::ostream& operator<<(std::ostream& out, const KnownOptimum& c) { return out << c.name; }

class GraphModels : public testing::TestWithParam<KnownOptimum> {};

TEST_P(GraphModels, AreProvenAtTheirKnownOptimum) {
    OVMathModel model;
    ASSERT_TRUE(bench::FillNamed(GetParam().name, model));
    const PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    // Without cliques, hamming-6-4's bound of 32 for 4 takes seconds of search to close.
    for (const long long cliques : {1, 0}) {
        if (cliques == 0 && GetParam().name == "hamming-6-4") continue;
        orvanta_solver::SearchSettings settings;
        settings.cliques = cliques;
        orvanta_solver::SolveWatch watch{OVSolveOptions()};
        CaptureOutput capture;
        const orvanta_solver::EngineResult result =
            orvanta_solver::SolveInteger(problem, watch, settings);
        capture.Finish();
        EXPECT_EQ(capture.Stdout() + capture.Stderr(), "");
        EXPECT_EQ(result.status, orvanta_solver::SolveStatus::kOptimal) << "cliques " << cliques;
        EXPECT_EQ(orvanta_solver::Objective(result.values), GetParam().optimum);
        EXPECT_TRUE(KeepsEveryRow(problem, result.values));
    }
}

INSTANTIATE_TEST_SUITE_P(KnownOptima, GraphModels,
                         testing::Values(KnownOptimum{"queens-8", 8},
                                         KnownOptimum{"johnson-8-2-4", 4},
                                         KnownOptimum{"hamming-6-4", 4},
                                         KnownOptimum{"steiner-2", 3},
                                         KnownOptimum{"onedc-6", 10}),
                         CaseName<KnownOptimum>);

}  // namespace

namespace {

// The cliques and their rounds at the root are built in a fixed order, whatever the threads: a
// model that goes on into the tree searches gives the same values, bound and nodes on four
// threads every time. Without the dive and the local search on clique rows, which settle queens
// at the root, queens-16 goes on into the trees.
TEST(GraphModels, FourThreadsGiveTheSameSolveTwice) {
    OVMathModel model;
    ASSERT_TRUE(bench::FillNamed("queens-16", model));
    const PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    orvanta_solver::SearchSettings settings;
    settings.cliqueDive = 0;
    settings.cliqueLocalFirst = 0;
    OVSolveOptions options;
    options.m_nThreads = 4;
    std::vector<orvanta_solver::EngineResult> results;
    for (int run = 0; run < 2; ++run) {
        orvanta_solver::SolveWatch watch(options);
        results.push_back(orvanta_solver::SolveInteger(problem, watch, settings));
    }
    EXPECT_EQ(results[0].status, orvanta_solver::SolveStatus::kOptimal);
    EXPECT_EQ(orvanta_solver::Objective(results[0].values), 16);
    EXPECT_GT(results[0].nodes, 0);
    EXPECT_EQ(results[1].bound, results[0].bound);
    EXPECT_EQ(results[1].nodes, results[0].nodes);
    EXPECT_EQ(results[1].values, results[0].values);
}

}  // namespace

namespace {

// Queens' LP is n on clique rows already, and the plain dive ends one to three short: the local
// search before the root phase finds n, and so does the depth-first dive on clique rows, each on
// its own; the search then stops at the root without a node, where without either the trees take
// 5 to 104 nodes.
class QueensAtTheRoot : public testing::TestWithParam<int> {};

TEST_P(QueensAtTheRoot, AreProvenWithoutANodeByEitherPrimalPart) {
    OVMathModel model;
    ASSERT_TRUE(bench::FillNamed("queens-" + std::to_string(GetParam()), model));
    const PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    for (const bool dive : {false, true}) {
        orvanta_solver::SearchSettings settings;
        if (dive)
            settings.cliqueLocalFirst = 0;
        else
            settings.cliqueDive = 0;
        orvanta_solver::SolveWatch watch{OVSolveOptions()};
        const orvanta_solver::EngineResult result =
            orvanta_solver::SolveInteger(problem, watch, settings);
        EXPECT_EQ(result.status, orvanta_solver::SolveStatus::kOptimal) << "dive " << dive;
        EXPECT_EQ(orvanta_solver::Objective(result.values), GetParam()) << "dive " << dive;
        EXPECT_TRUE(KeepsEveryRow(problem, result.values));
        EXPECT_EQ(result.nodes, 0) << "dive " << dive;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, QueensAtTheRoot, testing::Values(12, 16, 20, 25));

}  // namespace

namespace {

// The rows that a tree search may leave out: those slack at the root whose pairs (and column)
// the rows kept hold. A row too many left out lets the tree take two conflicting columns; a row
// at 1 left out moves the root LP.
struct CoverCase {
    std::string name;
    int columns;
    Rows rows;
    std::vector<double> rightParts;
    std::vector<double> activity;
    std::vector<int> out;
};
std::ostream& operator<<(std::ostream& out, const CoverCase& c) { return out << c.name; }

class RowsBeyondCover : public testing::TestWithParam<CoverCase> {};

TEST_P(RowsBeyondCover, LeaveOutOnlyRowsThatOthersCover) {
    const CoverCase& c = GetParam();
    const PackingProblem problem = ByRows(c.columns, c.rows, c.rightParts);
    EXPECT_EQ(orvanta_solver::RowsBeyondCover(problem, c.activity), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    SmallGraphs, RowsBeyondCover,
    testing::Values(
        // The triangle's edges are held by its clique; the clique is at 1 and stays.
        CoverCase{"EdgesUnderTheirClique", 3, {{0, 1, 2}, {0, 1}, {1, 2}}, {1, 1, 1},
                  {1, 0.5, 0.5}, {1, 2}},
        // Longest first: the slack clique covers the slack edges.
        CoverCase{"SlackCliqueKeptForItsEdges", 3, {{0, 1}, {0, 1, 2}, {0, 2}}, {1, 1, 1},
                  {0.2, 0.3, 0.3}, {0, 2}},
        // Rows at 1 all stay, even where another holds their pairs.
        CoverCase{"RowsAtOneStay", 3, {{0, 1, 2}, {0, 1}}, {1, 1}, {1, 1}, {}},
        // A row of one column stays while no other holds its column (its bound of 1).
        CoverCase{"SingleColumnRows", 3, {{0}, {1, 2}, {1}}, {1, 1, 1}, {0.5, 0.5, 0.5}, {2}},
        // A row of right part 2 is no clique: nothing is left out anywhere.
        CoverCase{"RightPartTwo", 3, {{0, 1, 2}, {0, 1}}, {2, 1}, {1, 0.5}, {}}),
    CaseName<CoverCase>);

// On random clique rows, the problem of the rows kept keeps exactly the whole vectors that the
// problem keeps, and every row at its right part is kept.
TEST(RowsBeyondCover, KeepTheSameWholeSolutionsOnRandomProblems) {
    std::mt19937 random(11);
    for (int trial = 0; trial < 200; ++trial) {
        const int columns = 3 + static_cast<int>(random() % 6);
        const int rowCount = 2 + static_cast<int>(random() % 10);
        Rows rows;
        std::vector<double> activity;
        for (int i = 0; i < rowCount; ++i) {
            std::vector<int> row;
            for (int j = 0; j < columns; ++j)
                if (random() % 3 == 0) row.push_back(j);
            if (row.empty()) row = {static_cast<int>(random() % static_cast<unsigned>(columns))};
            rows.push_back(row);
            activity.push_back(random() % 3 == 0 ? 1.0 : 0.5);
        }
        const PackingProblem problem =
            ByRows(columns, rows, std::vector<double>(rows.size(), 1.0));
        const std::vector<int> out = orvanta_solver::RowsBeyondCover(problem, activity);
        Rows kept;
        for (size_t i = 0; i < rows.size(); ++i) {
            const bool left = std::binary_search(out.begin(), out.end(), static_cast<int>(i));
            if (!left) kept.push_back(rows[i]);
            EXPECT_FALSE(left && activity[i] == 1.0) << "trial " << trial << " row " << i;
        }
        PackingProblem lighter = ByRows(columns, kept, std::vector<double>(kept.size(), 1.0));
        lighter.columnUpper.assign(static_cast<size_t>(columns), 2.0);
        PackingProblem bounded = problem;
        bounded.columnUpper.assign(static_cast<size_t>(columns), 2.0);
        std::vector<double> x(static_cast<size_t>(columns), 0.0);
        for (;;) {
            ASSERT_EQ(KeepsEveryRow(lighter, x), KeepsEveryRow(bounded, x)) << "trial " << trial;
            size_t k = 0;
            for (; k < x.size() && x[k] == 2; ++k) x[k] = 0;
            if (k == x.size()) break;
            x[k] += 1;
        }
    }
}

// The largest independent set of the graph whose edges are the problem's rows (at most 64
// columns), by plain branching on the lowest column left.
int LargestIndependentSet(const PackingProblem& problem) {
    std::vector<std::uint64_t> neighbours(static_cast<size_t>(problem.columns), 0);
    for (const Row& row : RowsOf(problem))
        for (const int a : row.columns)
            for (const int b : row.columns)
                if (a != b) neighbours[static_cast<size_t>(a)] |= std::uint64_t{1} << b;
    int best = 0;
    const auto branch = [&](const auto& self, std::uint64_t left, int size) -> void {
        if (size + __builtin_popcountll(left) <= best) return;
        if (left == 0) {
            best = size;
            return;
        }
        const int v = __builtin_ctzll(left);
        const std::uint64_t without = left & ~(std::uint64_t{1} << v);
        self(self, without & ~neighbours[static_cast<size_t>(v)], size + 1);
        self(self, without, size);
    };
    branch(branch, problem.columns == 64 ? ~std::uint64_t{0}
                                         : (std::uint64_t{1} << problem.columns) - 1,
           0);
    return best;
}

// Random graphs that go on into the tree searches: proven at the largest independent set with
// the trees as proofs on clique rows (their LP lighter, clique cuts at the nodes; strong
// branching as shipped, and none in every tree) and without them, on the cliques grown and on
// the edges as given.
class CliqueProofs : public testing::TestWithParam<std::string> {};

TEST_P(CliqueProofs, ProveTheLargestIndependentSet) {
    OVMathModel model;
    ASSERT_TRUE(bench::FillNamed(GetParam(), model));
    const PackingProblem problem = orvanta_solver::BuildPackingProblem(model);
    const int optimum = LargestIndependentSet(problem);
    struct Variant {
        long long cliques, proofGap, strongGap;
    };
    for (const Variant v : {Variant{1, 1, 3}, Variant{1, 1, 1}, Variant{1, 0, 3},
                            Variant{0, 1, 3}}) {
        orvanta_solver::SearchSettings settings;
        settings.cliques = v.cliques;
        settings.cliqueProofGap = v.proofGap;
        settings.proofStrongGap = v.strongGap;
        orvanta_solver::SolveWatch watch{OVSolveOptions()};
        const orvanta_solver::EngineResult result =
            orvanta_solver::SolveInteger(problem, watch, settings);
        const std::string variant = "cliques " + std::to_string(v.cliques) + " proofGap " +
                                    std::to_string(v.proofGap) + " strongGap " +
                                    std::to_string(v.strongGap);
        EXPECT_EQ(result.status, orvanta_solver::SolveStatus::kOptimal) << variant;
        EXPECT_EQ(orvanta_solver::Objective(result.values), optimum) << variant;
        EXPECT_TRUE(KeepsEveryRow(problem, result.values)) << variant;
    }
}

INSTANTIATE_TEST_SUITE_P(RandomGraphs, CliqueProofs,
                         testing::Values("graph-50-50@1", "graph-60-50@2", "graph-64-40@3"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
