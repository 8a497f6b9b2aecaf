// orvanta-solve in a study: the manifest's parameters after the CSV's columns (and --resume on such
// a CSV), the table of one line per model with both variants (--wide), the run record beside the
// CSV, and the batch's time left weighed by the inputs' sizes.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>
#include <vector>

#include "Progress.h"
#include "ScopedWorkDir.h"
#include "TestFiles.h"

namespace {

using orvanta_app::BatchEta;
using orvanta_app::PlainProgress;

// The estimate that an even share per input gives is fooled by small inputs first; weighed by
// size it is not, and the time limits bound it.
TEST(AppStudyEta, WeighsWhatIsLeftAndBoundsItByTheLimits) {
    struct Case {
        std::vector<double> weights;
        int jobs;
        double cap;
        std::size_t done;
        double elapsed;
        double left;  // -1: nothing tells
        double most;  // -1: no bound
        const char* text;
    };
    const Case cases[] = {
        // Two small inputs in 2 s, a large one left: 10 times their size, 20 s.
        {{1, 1, 20}, 1, 0, 2, 2, 20, -1, "about 0:20 left"},
        // Equal inputs: the even share.
        {{5, 5, 5, 5}, 1, 0, 1, 3, 9, -1, "about 0:09 left"},
        // The limits bound each input left, 4 s on 2 jobs, and the whole: at most 2 rounds of 4 s.
        {{1, 1, 20, 20}, 2, 4, 1, 1, 5, 8, "about 0:05 left, at most 0:08"},
        {{1, 1, 20, 20}, 1, 4, 1, 3, 11, 12, "about 0:11 left, at most 0:12"},
        {{1, 1, 1, 1}, 2, 60, 1, 1, 3, 120, "about 0:03 left, at most 2:00"},
        // Before any input is done only the limits tell, and without them nothing.
        {{1, 1}, 1, 30, 0, 5, -1, 60, "at most 1:00 left"},
        {{1, 1}, 1, 0, 0, 5, -1, -1, ""},
    };
    for (const Case& c : cases) {
        const BatchEta eta(c.weights, c.jobs, c.cap);
        EXPECT_DOUBLE_EQ(c.left, eta.Left(c.done, c.elapsed)) << c.text;
        EXPECT_DOUBLE_EQ(c.most, eta.AtMost(c.done)) << c.text;
        EXPECT_EQ(c.text, eta.LeftText(c.done, c.elapsed));
    }
    EXPECT_EQ("2 of 3 inputs done, 0:02 elapsed, about 0:20 left",
              orvanta_app::BatchStatus(BatchEta({1, 1, 20}, 1, 0), 2, 2));
    EXPECT_EQ("1:01:05", orvanta_app::Clock(3665));
}

// Off a terminal: nothing in the first seconds, then a line at most every 5 s, and a last line
// only after a batch that showed one.
TEST(AppStudyEta, PlainLinesComeEveryFiveSecondsAndOnceAtTheEnd) {
    const BatchEta eta({1, 1, 1, 1}, 1, 0);
    PlainProgress quick;
    EXPECT_EQ("", quick.Tick(eta, 1, 1.0));
    EXPECT_EQ("", quick.Tick(eta, 3, 4.9));
    EXPECT_EQ("", quick.End(eta, 4, 4.95));
    PlainProgress slow;
    const std::pair<double, const char*> ticks[] = {
        {4.0, ""},
        {5.0, "1 of 4 done, about 0:15 left\n"},
        {6.0, ""},
        {9.9, ""},
        {10.0, "1 of 4 done, about 0:30 left\n"},
    };
    for (const auto& [seconds, line] : ticks)
        EXPECT_EQ(line, slow.Tick(eta, 1, seconds)) << seconds;
    EXPECT_EQ("4 of 4 done in 0:12\n", slow.End(eta, 4, 12.0));
}

// An LP text file weighs its cells; another file its size.
TEST(AppStudyEta, AnInputWeighsItsCells) {
    ScopedWorkDir dir;
    test_files::WriteBytes("a.LP",
                           "# LP Problem\n#====\n# Series 1\n\n#!ROWS 30\n#!COLUMNS 40\n\nx\n");
    test_files::WriteBytes("b.mps", std::string(1234, 'x'));
    EXPECT_DOUBLE_EQ(1200, orvanta_app::InputWeight("a.LP"));
    EXPECT_DOUBLE_EQ(1234, orvanta_app::InputWeight("b.mps"));
    EXPECT_DOUBLE_EQ(1, orvanta_app::InputWeight("missing.LP"));
#ifndef _WIN32
    // A pipe is left to the job that reads it: weighing it neither waits nor takes it away.
    ASSERT_EQ(0, mkfifo("pipe.LP", 0600));
    EXPECT_DOUBLE_EQ(1, orvanta_app::InputWeight("pipe.LP"));
#endif
}

}  // namespace

#if defined(ORVANTA_SOLVE_PATH) && defined(ORVANTA_GENERATE_PATH) && !defined(_WIN32)

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>

#include "CsvText.h"
#include "ScopedWorkDir.h"
#include "SolveProgram.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using test_files::Lines;
using test_files::ReadBytes;
using test_files::WriteBytes;

constexpr char kParameters[] =
    "series,experiment,sensors,covers,targets,radius,battery_low,battery_high,base_seed,seed";

void Generate(const std::string& arguments) {
    const std::string command = std::string("'") + ORVANTA_GENERATE_PATH + "' " + arguments +
                                " >/dev/null 2>generate.err </dev/null";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadBytes("generate.err");
}

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields(1);
    for (const char c : line)
        if (c == ',') fields.emplace_back(); else fields.back() += c;
    return fields;
}

// Three models of series 1 with their manifest, and a copy of one that no manifest line names.
void MakeSeries() {
    Generate("--series 1 --count 3 --sensors 30 --targets 8 --folder .");
    fs::copy_file("output/WSN_01_000.LP", "output/other.LP");
}

// The manifest's line of a model, without its file and version: the fields the CSV takes on.
std::string ManifestFields(const std::string& model) {
    for (const std::string& line : Lines(ReadBytes("output/WSN_01.manifest.csv"))) {
        if (line.compare(0, model.size() + 1, model + ",") != 0) continue;
        const std::size_t last = line.rfind(',');
        return line.substr(model.size() + 1, last - model.size() - 1);
    }
    return std::string();
}

TEST(AppStudyCsv, TheManifestsParametersFollowTheColumnsOfToday) {
    ScopedWorkDir dir;
    MakeSeries();
    fs::create_directory("bare");
    fs::copy_file("output/WSN_01_001.LP", "bare/WSN_01_001.LP");
    const Outcome with = RunSolve("--csv - output");
    const Outcome without = RunSolve("--csv - bare");
    ASSERT_EQ(0, with.exitCode) << with.err;
    ASSERT_EQ(0, without.exitCode) << without.err;
    EXPECT_EQ("", with.err);
    // Without a manifest beside the inputs, the CSV of today.
    EXPECT_EQ(csv_text::kCsvHeader, Lines(without.out)[0] + "\n");
    const std::vector<std::string> lines = Lines(with.out);
    ASSERT_EQ(9u, lines.size());
    const std::string header = csv_text::kCsvHeader;
    EXPECT_EQ(header.substr(0, header.size() - 1) + "," + kParameters, lines[0]);
    const std::string models[] = {"WSN_01_000.LP", "WSN_01_001.LP", "WSN_01_002.LP", "other.LP"};
    for (std::size_t k = 1; k < lines.size(); ++k) {
        const std::string& model = models[(k - 1) / 2];
        const std::vector<std::string> fields = Fields(lines[k]);
        ASSERT_EQ(26u, fields.size()) << lines[k];
        EXPECT_EQ("output/" + model, fields[0]);
        std::string tail;
        for (std::size_t f = 16; f < fields.size(); ++f) tail += (f == 16 ? "" : ",") + fields[f];
        EXPECT_EQ(model == "other.LP" ? std::string(9, ',') : ManifestFields(model), tail)
            << lines[k];
    }
    // The 16 columns of a model are those of a run without its manifest.
    const std::string bareLines = csv_text::WithoutSeconds(without.out);
    std::string firstSixteen;
    for (const std::size_t k : {3u, 4u}) {
        const std::vector<std::string> fields = Fields(lines[k]);
        std::string line = "bare/WSN_01_001.LP";
        for (std::size_t f = 1; f < 16; ++f) line += "," + fields[f];
        firstSixteen += line + "\n";
    }
    EXPECT_EQ(bareLines.substr(bareLines.find('\n') + 1), csv_text::WithoutSeconds(firstSixteen));
}

// --resume goes on with a CSV of such a run, cut anywhere, and refuses one of the other kind
// with one line.
TEST(AppStudyCsv, ResumeGoesOnWithTheManifestsColumnsAndRefusesAMismatch) {
    ScopedWorkDir dir;
    MakeSeries();
    ASSERT_EQ(0, RunSolve("--csv whole.csv output").exitCode);
    const std::string whole = ReadBytes("whole.csv");
    const std::vector<std::string> lines = Lines(whole);
    // Cut in the middle of the fifth line, in its manifest fields.
    WriteBytes("cut.csv", whole.substr(0, whole.find(lines[5]) + lines[5].size() - 5));
    const Outcome resumed = RunSolve("--csv cut.csv --resume output");
    EXPECT_EQ(0, resumed.exitCode) << resumed.err;
    EXPECT_EQ(csv_text::WithoutSeconds(whole), csv_text::WithoutSeconds(ReadBytes("cut.csv")));

    fs::create_directory("bare");
    fs::copy_file("output/WSN_01_001.LP", "bare/WSN_01_001.LP");
    ASSERT_EQ(0, RunSolve("--csv plain.csv bare").exitCode);
    struct Case {
        const char* csv;
        const char* inputs;
        const char* says;
    };
    const Case cases[] = {
        {"plain.csv", "output", "it was written without the parameters of the manifests beside the "
                                "inputs\n"},
        {"whole.csv", "bare", "it was written with the parameters of manifests that are not beside "
                              "these inputs\n"},
    };
    for (const Case& c : cases) {
        const std::string before = ReadBytes(c.csv);
        const Outcome refused =
            RunSolve(std::string("--csv ") + c.csv + " --resume " + c.inputs);
        EXPECT_EQ(2, refused.exitCode) << c.csv;
        EXPECT_EQ(1u, Lines(refused.err).size()) << refused.err;
        EXPECT_NE(std::string::npos, refused.err.find(c.says)) << refused.err;
        EXPECT_EQ(before, ReadBytes(c.csv)) << c.csv;
    }
}

// --wide: a line per model with both variants side by side, the columns of the Python module's
// series table, the values those of the CSV's lines.
TEST(AppStudyWide, OneLinePerModelWithBothVariants) {
    ScopedWorkDir dir;
    MakeSeries();
    struct Case {
        const char* options;
        const char* header;
    };
    const Case cases[] = {
        {"", "name,file,series,experiment,sensors,covers,targets,radius,battery_low,battery_high,"
             "base_seed,seed,rows,columns,ones,lp_objective,lp_status,lp_seconds,lp_nodes,"
             "ip_objective,ip_status,ip_bound,ip_gap,ip_seconds,ip_nodes,lp_ip_gap,threads,"
             "time_limit,node_limit,gap_limit,version"},
        {"--float", "name,file,series,experiment,sensors,covers,targets,radius,battery_low,"
                    "battery_high,base_seed,seed,rows,columns,ones,lp_objective,lp_status,"
                    "lp_seconds,lp_nodes,threads,time_limit,node_limit,gap_limit,version"},
        {"--int", "name,file,series,experiment,sensors,covers,targets,radius,battery_low,"
                  "battery_high,base_seed,seed,rows,columns,ones,ip_objective,ip_status,ip_bound,"
                  "ip_gap,ip_seconds,ip_nodes,threads,time_limit,node_limit,gap_limit,version"},
    };
    for (const Case& c : cases) {
        const Outcome run = RunSolve(std::string(c.options) + " --csv long.csv --wide wide.csv "
                                     "--node-limit 50 output");
        ASSERT_EQ(0, run.exitCode) << run.err;
        const std::vector<std::string> wide = Lines(ReadBytes("wide.csv"));
        const std::vector<std::string> longLines = Lines(ReadBytes("long.csv"));
        ASSERT_EQ(5u, wide.size()) << c.options;
        EXPECT_EQ(c.header, wide[0]);
        const std::vector<std::string> names = Fields(wide[0]);
        const std::size_t perModel = (longLines.size() - 1) / 4;
        for (std::size_t k = 1; k < wide.size(); ++k) {
            const std::vector<std::string> fields = Fields(wide[k]);
            ASSERT_EQ(names.size(), fields.size()) << wide[k];
            const auto field = [&](const std::string& name) {
                for (std::size_t f = 0; f < names.size(); ++f)
                    if (names[f] == name) return fields[f];
                return std::string("missing");
            };
            EXPECT_EQ(fs::path(field("file")).filename().string(), field("name"));
            EXPECT_EQ(k == 4 ? "" : std::to_string(k - 1), field("experiment"));
            EXPECT_EQ("50", field("node_limit"));
            for (std::size_t v = 0; v < perModel; ++v) {
                const std::vector<std::string> line = Fields(longLines[1 + (k - 1) * perModel + v]);
                EXPECT_EQ(line[0], field("file"));
                const std::string prefix = line[1] == "float" ? "lp_" : "ip_";
                EXPECT_EQ(line[5], field(prefix + "objective"));
                EXPECT_EQ(line[6], field(prefix + "status"));
                EXPECT_EQ(line[10], field(prefix + "nodes"));
                if (prefix == "ip_") {
                    EXPECT_EQ(line[7], field("ip_bound"));
                }
            }
            if (perModel == 2) {
                const double lp = std::stod(field("lp_objective"));
                const double ip = std::stod(field("ip_objective"));
                EXPECT_DOUBLE_EQ((lp - ip) / lp, std::stod(field("lp_ip_gap"))) << wide[k];
            }
        }
    }
    const Outcome refused = RunSolve("--csv long.csv --resume --wide w.csv output");
    EXPECT_EQ(2, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.err.find("does not go with --resume")) << refused.err;
}

// FILE.json beside the CSV (and beside the wide table): how the results were made, written whole.
TEST(AppStudyRecord, TheRunRecordSaysCommandDateHostVersionsAndSettings) {
    ScopedWorkDir dir;
    MakeSeries();
    const Outcome run =
        RunSolve("--csv r.csv --wide w.csv --threads 2 --jobs 3 --time-limit 30 --int output");
    ASSERT_EQ(0, run.exitCode) << run.err;
    const std::string record = ReadBytes("r.csv.json");
    EXPECT_EQ(record, ReadBytes("w.csv.json"));
    const std::string expected[] = {
        "{\n  \"command\": \"" ORVANTA_SOLVE_PATH " --csv r.csv --wide w.csv --threads 2 --jobs 3 "
        "--time-limit 30 --int output\",\n  \"date\": \"20",
        "\",\n  \"host\": \"", "\"orvanta\": \"" ORVANTA_VERSION_TEXT "\",\n  \"clp\": \"",
        "\"variants\": [\"int\"],\n  \"jobs\": 3,\n  \"threads\": 2,\n  \"time_limit\": 30,\n"
        "  \"node_limit\": null,\n  \"gap_limit\": null,\n  \"results\": \"r.csv\",\n"
        "  \"wide\": \"w.csv\",\n  \"models\": 4,\n  \"solved\": 4,\n  \"seconds\": ",
    };
    std::size_t at = 0;
    for (const std::string& part : expected) {
        const std::size_t found = record.find(part, at);
        ASSERT_NE(std::string::npos, found) << part << "\nin\n" << record;
        at = found + part.size();
    }
    EXPECT_EQ("}\n", record.substr(record.size() - 2));
    // The date in UTC ISO form.
    const std::size_t date = record.find("\"date\": \"") + 9;
    const std::string iso = record.substr(date, 20);
    EXPECT_TRUE(iso.size() == 20 && iso[4] == '-' && iso[10] == 'T' && iso[19] == 'Z') << iso;
}

}  // namespace

#endif
