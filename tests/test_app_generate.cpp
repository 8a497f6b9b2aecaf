// orvanta-generate, run as a user runs it: the models it writes, their manifest and their seeds.
#if defined(ORVANTA_GENERATE_PATH) && !defined(_WIN32)

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Resume.h"
#include "ScopedWorkDir.h"
#include "SensorModel.h"
#include "SensorNetwork.h"
#include "TestFiles.h"
#include "orvanta/OVLpText.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using test_files::Lines;
using test_files::ReadBytes;

// One run of the program as its caller sees it. exitCode is -1 when the command did not end by a
// normal exit, a value that no expectation here accepts.
struct Generated {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the program through the shell, so the arguments are split at spaces there, while the quotes
// keep a path with spaces whole. Both streams go to fixed names in the current directory: a test
// needs its own work folder and must not overlap two runs.
Generated RunGenerate(const std::string& arguments) {
    const std::string command = std::string("'") + ORVANTA_GENERATE_PATH + "' " + arguments +
                                " >generate.out 2>generate.err </dev/null";
    const int status = std::system(command.c_str());
    // std::system gives a wait status, not the exit code: on Linux an exit with 2 arrives as 512,
    // which WEXITSTATUS turns back into 2.
    Generated run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadBytes("generate.out"),
                  ReadBytes("generate.err")};
    // The captured text is already in run; without the removal these files would lie among the
    // program's own output.
    fs::remove("generate.out");
    fs::remove("generate.err");
    return run;
}

// The manifest's lines as fields, without the header.
std::vector<std::vector<std::string>> Manifest(const fs::path& path) {
    std::vector<std::vector<std::string>> rows;
    const std::vector<std::string> lines = Lines(ReadBytes(path));
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value. An empty
    // manifest is reported, then skips the loop and gives no rows.
    EXPECT_FALSE(lines.empty()) << path;
    for (std::size_t k = 1; k < lines.size(); ++k) {
        std::vector<std::string> fields;
        orvanta_app::SplitCsvLine(lines[k], fields);
        // A row of the wrong length is reported but still returned, so a caller checks the size
        // before it indexes.
        EXPECT_EQ(12u, fields.size()) << lines[k];
        rows.push_back(fields);
    }
    return rows;
}

// Guards the series against models that cannot be told apart or made again: every model of two
// series of two sizes has a seed of its own, each file is the library's LP text of the model that
// its manifest line describes (sizes, batteries, seed), and the manifest's radius, given back,
// makes the same files.
TEST(AppGenerate, ModelsAreTheirManifestsAndShareNoSeed) {
    ScopedWorkDir workDir;
    // Shared by all runs, with a leading space because it is appended to other arguments. The
    // battery range 3-9 returns below as the bounds of the right-hand sides.
    const std::string options = " --count 4 --targets 70 --battery 3-9 --seed 77";
    ASSERT_EQ(0, RunGenerate("--folder small --series 2 --sensors 40 --covers 30" + options).exitCode);
    // Series 2 again with the same base seed 77, but 60 sensors instead of 40: experiments 2 and 3
    // occur in both folders, so their seeds differ only if the size enters the seed too.
    ASSERT_EQ(0, RunGenerate("--folder large --series 2 --first 2 --sensors 60" + options).exitCode);
    ASSERT_EQ(0, RunGenerate("--folder large --series 3 --sensors 60" + options).exitCode);
    std::set<std::string> seeds;
    std::size_t models = 0;
    for (const fs::path manifest : {"small/output/WSN_02.manifest.csv",
                                    "large/output/WSN_02.manifest.csv",
                                    "large/output/WSN_03.manifest.csv"}) {
        for (const std::vector<std::string>& row : Manifest(manifest)) {
            ASSERT_EQ(12u, row.size());
            ++models;
            // The set drops duplicates, so one shared seed leaves it smaller than the count of
            // models.
            seeds.insert(row[10]);
            SCOPED_TRACE(manifest.string() + ": " + row[0]);
            orvanta_generate::SensorParameters parameters;
            parameters.sensors = std::stoi(row[3]);
            parameters.covers = std::stoi(row[4]);
            parameters.targets = std::stoi(row[5]);
            parameters.batteryLow = std::stoi(row[7]);
            parameters.batteryHigh = std::stoi(row[8]);
            // Seeds span the full unsigned 64-bit range, for which std::stoi would throw.
            parameters.seed = std::stoull(row[10]);
            EXPECT_EQ("77", row[9]);
            EXPECT_EQ(parameters.seed, orvanta_generate::ModelSeed(77, std::stoi(row[1]),
                                                                   std::stoi(row[2]), parameters));
            OVMathModel expected;
            // The expected model is rebuilt from the manifest's fields alone, so a field that does
            // not describe the file shows up as a difference in the comparison below.
            orvanta_generate::FillModel(orvanta_generate::MakeSensorNetwork(parameters), expected);
            OVMathModel read;
            OVLpTextResult result;
            ASSERT_EQ(1, OVReadLpText((manifest.parent_path() / row[0]).string().c_str(), read,
                                      result))
                << result.m_sMessage;
            EXPECT_EQ(std::stoi(row[1]), result.m_nSeries);
            EXPECT_EQ(std::stoi(row[2]), result.m_nExperiment);
            // Rows are sensors and columns are covers. A wrong size ends the test here, before the
            // loops use the sizes of the read model to index the expected one.
            ASSERT_EQ(parameters.sensors, read.GetNbOfRows());
            ASSERT_EQ(parameters.covers, read.GetNbOfColumns());
            int ones = 0;
            for (int i = 0; i < read.GetNbOfRows(); ++i) {
                EXPECT_EQ(expected.GetRightPartValue(i), read.GetRightPartValue(i));
                EXPECT_LE(3, read.GetRightPartValue(i));
                EXPECT_GE(9, read.GetRightPartValue(i));
                for (int j = 0; j < read.GetNbOfColumns(); ++j) {
                    EXPECT_EQ(expected.GetMatrixValue(i, j), read.GetMatrixValue(i, j));
                    ones += read.GetMatrixValue(i, j);
                }
            }
            // Keeps the comparison from passing on two equally empty matrices: with 30 covers the
            // coefficients must add up to at least 31.
            EXPECT_LT(parameters.covers, ones);
        }
    }
    // Three manifests of 4 models each. Without this count, empty manifests would satisfy the seed
    // check with 0 equal to 0.
    EXPECT_EQ(12u, models);
    EXPECT_EQ(models, seeds.size());
    // With --first 2 and --count 4 the experiments are 2 to 5, so 005 is the last file.
    EXPECT_TRUE(fs::exists("large/output/WSN_02_005.LP"));
    EXPECT_FALSE(fs::exists("large/output/WSN_02_006.LP"));

    // Taken as text and passed on unconverted, so digits lost in the manifest would show as
    // different files.
    const std::string radius = Manifest("small/output/WSN_02.manifest.csv")[0][6];
    ASSERT_EQ(0, RunGenerate("--folder again --series 2 --sensors 40 --covers 30 --radius " +
                             radius + options)
                     .exitCode);
    for (int k = 0; k < 4; ++k) {
        const std::string name = "output/WSN_02_00" + std::to_string(k) + ".LP";
        EXPECT_EQ(ReadBytes("small/" + name), ReadBytes("again/" + name)) << name;
    }
}

// Guards the manifest against naming what is not on disk: a rerun with another seed that fails at
// its second model leaves a manifest whose every line describes the file of its name (the first
// model's new line, the third's old one, none for the model that could not be written); and a
// rerun of one model updates its line and keeps the others.
TEST(AppGenerate, TheManifestAlwaysDescribesTheFilesOnDisk) {
    ScopedWorkDir workDir;
    const std::string sizes = " --series 1 --sensors 30 --targets 5";
    ASSERT_EQ(0, RunGenerate("--folder s --count 3 --seed 1" + sizes).exitCode);
    ASSERT_EQ(0, RunGenerate("--folder fresh --count 3 --seed 2" + sizes).exitCode);
    const auto before = Manifest("s/output/WSN_01.manifest.csv");
    const auto fresh = Manifest("fresh/output/WSN_01.manifest.csv");
    ASSERT_EQ(3u, before.size());
    ASSERT_EQ(3u, fresh.size());
    // The second model cannot be written: a folder that is not empty holds its name.
    fs::remove("s/output/WSN_01_001.LP");
    fs::create_directories("s/output/WSN_01_001.LP/in-the-way");
    const Generated failed = RunGenerate("--folder s --count 3 --seed 2" + sizes);
    EXPECT_EQ(1, failed.exitCode);
    EXPECT_EQ(ReadBytes("fresh/output/WSN_01_000.LP"), ReadBytes("s/output/WSN_01_000.LP"));
    EXPECT_EQ((std::vector<std::vector<std::string>>{fresh[0], before[2]}),
              Manifest("s/output/WSN_01.manifest.csv"));

    ASSERT_EQ(0, RunGenerate("--folder fresh --first 2 --count 1 --seed 3" + sizes).exitCode);
    const auto updated = Manifest("fresh/output/WSN_01.manifest.csv");
    ASSERT_EQ(3u, updated.size());
    EXPECT_EQ(fresh[0], updated[0]);
    EXPECT_EQ(fresh[1], updated[1]);
    EXPECT_EQ("WSN_01_002.LP", updated[2][0]);
    EXPECT_EQ("3", updated[2][9]);
}

// Guards the command line: bad usage is exit 2 with one line and nothing written, --help is the
// usage text on stdout.
TEST(AppGenerate, RefusesBadUsageAndShowsItsHelp) {
    ScopedWorkDir workDir;
    struct Case {
        const char* arguments;
        const char* expectedErr;
    };
    // Several values lie just past a limit: 100 for 0..99, 5001 for 1..5000. Experiments 998 and
    // up with a count of 3 would reach 1000, though each option is valid alone.
    const Case cases[] = {
        {"--bogus", "orvanta-generate: unknown argument '--bogus' (see orvanta-generate --help)\n"},
        {"--series 100", "orvanta-generate: --series needs a series number 0..99 (see orvanta-generate --help)\n"},
        {"--sensors 0", "orvanta-generate: --sensors needs a number of sensors 1..5000 (see orvanta-generate --help)\n"},
        {"--covers 5001", "orvanta-generate: --covers needs a number of covers 1..5000 (see orvanta-generate --help)\n"},
        {"--radius 0.6", "orvanta-generate: --radius needs a radius above 0 and at most 0.5 (a fraction of the field's side) (see orvanta-generate --help)\n"},
        {"--radius 0,2", "orvanta-generate: --radius needs a radius above 0 and at most 0.5 (a fraction of the field's side) (see orvanta-generate --help)\n"},
        {"--battery 5-4", "orvanta-generate: --battery needs a range LOW-HIGH, 1 <= LOW <= HIGH <= 1000000 (see orvanta-generate --help)\n"},
        {"--seed -1", "orvanta-generate: --seed needs a seed 0..18446744073709551615 (see orvanta-generate --help)\n"},
        {"--first 998 --count 3", "orvanta-generate: --first 998 and --count 3 go beyond experiment 999 (see orvanta-generate --help)\n"},
        {"--count", "orvanta-generate: --count needs a number of models 1..1000 (see orvanta-generate --help)\n"},
    };
    for (const Case& c : cases) {
        const Generated run = RunGenerate(c.arguments);
        EXPECT_EQ(2, run.exitCode) << c.arguments;
        EXPECT_EQ("", run.out) << c.arguments;
        EXPECT_EQ(c.expectedErr, run.err) << c.arguments;
    }
    // One check covers all the cases, as none of them names another folder. It has to come before
    // the test itself creates a file called output.
    EXPECT_FALSE(fs::exists("output"));
    const Generated help = RunGenerate("--help");
    EXPECT_EQ(0, help.exitCode);
    // Position 0 means that the text starts with the usage line; a missing line gives npos and
    // fails as well.
    EXPECT_EQ(0u, help.out.find("Usage: orvanta-generate [OPTIONS]\n"));
    EXPECT_EQ("", help.err);
    // A file where the folder "output" must go.
    test_files::WriteBytes("output", "");
    // No arguments is valid usage, so the run gets as far as creating its folder and fails with 1,
    // not the 2 of bad usage. Only the start of the message is compared, which leaves the reason
    // after the colon open.
    const Generated blocked = RunGenerate("");
    EXPECT_EQ(1, blocked.exitCode);
    EXPECT_EQ(0u, blocked.err.find("orvanta-generate: cannot create the folder \"./output\": "))
        << blocked.err;
}

}  // namespace

#endif
