// The benchmark instance generator: benchmark figures are only comparable across runs, machines and
// standard libraries if the same name always yields the same model, and only meaningful if the
// model has the shape its parameters promise.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Instances.h"

namespace {

// FNV-1a over the sizes, the right parts and the cells, row by row.
std::uint64_t Fingerprint(OVMathModel& model) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;
    auto mix = [&hash](int value) {
        hash ^= static_cast<std::uint32_t>(value);
        hash *= 0x100000001B3ULL;
    };
    mix(model.GetNbOfRows());
    mix(model.GetNbOfColumns());
    for (int i = 0; i < model.GetNbOfRows(); ++i) {
        mix(model.GetRightPartValue(i));
        for (int j = 0; j < model.GetNbOfColumns(); ++j) mix(model.GetMatrixValue(i, j));
    }
    return hash;
}

struct GeneratorCase {
    const char* family;
    std::function<void(OVMathModel&, std::uint64_t seed)> fill;
    std::uint64_t fingerprintOfSeed1;
};

const std::vector<GeneratorCase>& GeneratorCases() {
    static const std::vector<GeneratorCase> cases = {
        {"sensor", [](OVMathModel& m, std::uint64_t s) { bench::MakeSensorNetwork(m, 120, 80, s); },
         0xCA78F4272835E87FULL},
        {"dense",
         [](OVMathModel& m, std::uint64_t s) { bench::MakeDense(m, 60, 90, 0.3, 2, 9, s); },
         0x7C644C8C506DD141ULL},
        {"setpack",
         [](OVMathModel& m, std::uint64_t s) { bench::MakeSetPacking(m, 70, 50, 4, 1, 3, s); },
         0xEC580422AB5151BDULL},
    };
    return cases;
}

// Guards against a generator that depends on anything but its arguments (uninitialised state, a
// standard-library distribution, address order) and against an unnoticed change of the sequence,
// which would silently change every benchmark instance: the fingerprints of seed 1 are pinned.
TEST(InstanceGeneratorIsDeterministic, SameSeedSameModelOtherSeedOtherModel) {
    for (const GeneratorCase& c : GeneratorCases()) {
        SCOPED_TRACE(c.family);
        OVMathModel first;
        OVMathModel second;
        c.fill(first, 1);
        c.fill(second, 1);
        EXPECT_EQ(Fingerprint(first), Fingerprint(second));
        EXPECT_EQ(Fingerprint(first), c.fingerprintOfSeed1);
        c.fill(second, 2);
        EXPECT_NE(Fingerprint(first), Fingerprint(second));
    }
}

// Column j of the model as the list of rows holding a 1.
std::vector<int> ColumnRows(OVMathModel& model, int column) {
    std::vector<int> rows;
    for (int i = 0; i < model.GetNbOfRows(); ++i)
        if (model.GetMatrixValue(i, column) == 1) rows.push_back(i);
    return rows;
}

void ExpectRightPartsWithin(OVMathModel& model, int low, int high) {
    for (int i = 0; i < model.GetNbOfRows(); ++i) {
        EXPECT_GE(model.GetRightPartValue(i), low) << "row " << i;
        EXPECT_LE(model.GetRightPartValue(i), high) << "row " << i;
    }
}

// Guards against covers that are empty or repeated (a duplicate column changes what the integer
// benchmark measures), batteries outside 1..20, and a sensing radius far from 7.5% of the sensors.
TEST(InstanceGeneratorHonoursParameters, SensorNetworkHasDistinctCoversAndBatteries) {
    OVMathModel model;
    bench::MakeSensorNetwork(model, 400, 300, 11);
    ASSERT_EQ(model.GetNbOfRows(), 400);
    ASSERT_EQ(model.GetNbOfColumns(), 300);
    ExpectRightPartsWithin(model, 1, 20);
    std::set<std::vector<int>> covers;
    for (int j = 0; j < 300; ++j) {
        std::vector<int> rows = ColumnRows(model, j);
        EXPECT_FALSE(rows.empty()) << "cover " << j;
        covers.insert(rows);
    }
    EXPECT_EQ(covers.size(), 300U);
    // A sensor sees no target with probability 0.925^30, about 9.6%; with 400 sensors between 2%
    // and 20% of the rows are empty unless the radius is wrong.
    int emptyRows = 0;
    for (int i = 0; i < 400; ++i) {
        int ones = 0;
        for (int j = 0; j < 300; ++j) ones += model.GetMatrixValue(i, j);
        emptyRows += ones == 0 ? 1 : 0;
    }
    EXPECT_GT(emptyRows, 8);
    EXPECT_LT(emptyRows, 80);
}

// Guards against a density or a right-part range that is not the one asked for.
TEST(InstanceGeneratorHonoursParameters, DenseHasItsDensityAndRightParts) {
    OVMathModel model;
    bench::MakeDense(model, 200, 300, 0.5, 1, 100, 3);
    ASSERT_EQ(model.GetNbOfRows(), 200);
    ASSERT_EQ(model.GetNbOfColumns(), 300);
    ExpectRightPartsWithin(model, 1, 100);
    long ones = 0;
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 300; ++j) ones += model.GetMatrixValue(i, j);
    // 60000 cells at 0.5: the standard deviation is about 122 ones.
    EXPECT_NEAR(static_cast<double>(ones), 30000.0, 700.0);
}

// Guards against a column with a repeated row (fewer ones than asked) and against right parts
// outside the range.
TEST(InstanceGeneratorHonoursParameters, SetPackingHasExactlyTheOnesPerColumn) {
    OVMathModel model;
    bench::MakeSetPacking(model, 30, 200, 5, 1, 3, 5);
    ExpectRightPartsWithin(model, 1, 3);
    for (int j = 0; j < 200; ++j) EXPECT_EQ(ColumnRows(model, j).size(), 5U) << "column " << j;
}

// Guards against a listed name that FindInstance cannot find (the bench programs take names from
// their command line) and against an unknown name being taken for some other instance.
TEST(InstanceGeneratorHonoursParameters, EveryListedInstanceIsFoundByName) {
    for (const auto& list : {bench::ContinuousInstances(), bench::IntegerInstances()})
        for (const bench::Instance& instance : list)
            EXPECT_EQ(bench::FindInstance(instance.name).name, instance.name);
    EXPECT_THROW(bench::FindInstance("no-such-instance"), std::invalid_argument);
}

}  // namespace

namespace {

// The graph models are built from their definitions: the rows a graph must have (its edges, or
// its cliques where the model names them), every right part 1, and no model past 5000 rows.
TEST(InstanceGeneratorHonoursParameters, GraphModelsHaveTheirKnownRows) {
    const struct {
        const char* name;
        int columns;
        int rows;  // 0: not made
    } cases[] = {
        {"hamming-6-2", 64, 192},        {"hamming-6-4", 64, 1312},
        {"hamming-8-4", 0, 0},           {"hammingcubes-8-4", 256, 1792},
        {"johnson-8-2-4", 28, 168},      {"johnson-8-4-4", 70, 560},
        {"johnson-16-2-4", 120, 1680},   {"steiner-2", 12, 54},
        {"steiner-3", 117, 2106},        {"onedc-7", 128, 1471},
        {"onedc-8", 256, 3839},          {"queens-8", 64, 42},
        {"queensedges-8", 64, 728},      {"queensedges-15", 0, 0},
        {"graph-100-50@3", 100, 2465},   {"cliquerows-150-300-6@1", 150, 300},
        {"hamming-6", 0, 0},             {"queens-x", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OVMathModel model;
        ASSERT_EQ(bench::FillNamed(c.name, model), c.rows > 0);
        if (c.rows == 0) continue;
        EXPECT_EQ(model.GetNbOfColumns(), c.columns);
        ASSERT_EQ(model.GetNbOfRows(), c.rows);
        for (int i = 0; i < c.rows; ++i) {
            int ones = 0;
            for (int j = 0; j < c.columns; ++j) ones += model.GetMatrixValue(i, j);
            EXPECT_EQ(model.GetRightPartValue(i), 1);
            EXPECT_GE(ones, 2);
        }
    }
}

// GLPK's maximum independent set data: param n and the set E of pairs numbered from 1, comments
// anywhere.
TEST(InstanceGeneratorHonoursParameters, MathProgEdgesAreReadFromTheirText) {
    OVMathModel model;
    ASSERT_TRUE(bench::MakeMathProgEdges(
        model, "/* head */ data; param n := 4; /* a */ set E := 1 2 /* b */ 2 3\n 4 1 ; end;"));
    ASSERT_EQ(model.GetNbOfRows(), 3);
    EXPECT_EQ(model.GetNbOfColumns(), 4);
    const std::vector<std::vector<int>> expected{{1, 1, 0, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(model.GetMatrixValue(i, j),
                      expected[static_cast<size_t>(i)][static_cast<size_t>(j)]);
    EXPECT_FALSE(bench::MakeMathProgEdges(model, "data; param n := 2; set E := 1 3;"));
    EXPECT_FALSE(bench::MakeMathProgEdges(model, "param n := 2; set E := 1 2;"));
}

}  // namespace
