// The LP text file that OVMathModel::WriteOutput writes into the folder "output".
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CaptureOutput.h"
#include "ScopedWorkDir.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/OVLpText.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using test_files::Lines;
using test_files::ReadBytes;

// The file is written in text mode, so its bytes carry the platform's line end.
std::string OnDisk(const std::string& text) {
#ifdef _WIN32
    return test_files::WithCrLf(text);
#else
    return text;
#endif
}

fs::path OutputFile(const std::string& name) { return fs::path("output") / name; }

// The file's text with "\n" line ends on every platform.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> OutputFolderNames() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("output"))
        names.insert(entry.path().filename().string());
    return names;
}

// The text from the objective line to the end of the file.
std::string FromObjective(const std::string& text) {
    const std::string marker = "#!OBJECTIVE \n";
    const size_t at = text.find(marker);
    return at == std::string::npos ? std::string() : text.substr(at + marker.size());
}

void SetRow(OVMathModel& model, int row, std::vector<int> cells, int rightPart) {
    for (size_t j = 0; j < cells.size(); ++j)
        model.SetMatrixValue(row, static_cast<int>(j), cells[j]);
    if (rightPart != 0) model.SetRightPartValue(row, rightPart);
}

class LpTextExport : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directory("output"); }
    ScopedWorkDir workDir_;
};

// The whole worked example, header to the empty last line: guards every fixed text, the order of
// the lines and the two line ends at the end of the file.
TEST_F(LpTextExport, WritesTheWorkedExampleByteForByte) {
    OVMathModel model;
    test_models::FillWorkedExample(model);

    CaptureOutput output;
    model.WriteOutput(5, 7);
    output.Finish();

    EXPECT_EQ(ReadBytes(OutputFile("WSN_05_007.LP")),
              OnDisk(test_files::kWorkedExample));
    EXPECT_EQ(output.Stdout(), "");
    EXPECT_EQ(output.Stderr(), "");
    // The temporary file it was written under is gone.
    EXPECT_EQ(OutputFolderNames(), std::set<std::string>{"WSN_05_007.LP"});
}

// The padding of the file name against the unpadded numbers of the header, at each digit boundary.
TEST_F(LpTextExport, PadsTheFileNameButNotTheHeader) {
    struct Case {
        int series;
        int experiment;
        const char* fileName;
        const char* seriesLine;
        const char* experimentLine;
    };
    const Case cases[] = {
        {0, 0, "WSN_00_000.LP", "# Series 0", "# Experiment 0"},
        {99, 999, "WSN_99_999.LP", "# Series 99", "# Experiment 999"},
        {9, 10, "WSN_09_010.LP", "# Series 9", "# Experiment 10"},
        {10, 99, "WSN_10_099.LP", "# Series 10", "# Experiment 99"},
    };
    OVMathModel model;
    model.SetNbOfRows(1);
    model.SetNbOfColumns(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        fs::remove_all("output");
        fs::create_directory("output");
        model.WriteOutput(c.series, c.experiment);
        EXPECT_EQ(OutputFolderNames(), std::set<std::string>{c.fileName});
        const std::vector<std::string> lines = Lines(ReadText(OutputFile(c.fileName)));
        ASSERT_GE(lines.size(), 4u);
        EXPECT_EQ(lines[2], c.seriesLine);
        EXPECT_EQ(lines[3], c.experimentLine);
    }
}

// The test model: the counts, the two rows with extra 1s and two rows with the diagonal only.
TEST_F(LpTextExport, WritesTheTestModel) {
    OVMathModel model;
    model.SetTestData();
    model.WriteOutput(0, 0);

    const std::string text = ReadText(OutputFile("WSN_00_000.LP"));
    const std::vector<std::string> lines = Lines(text);
    ASSERT_EQ(lines.size(), 13u + 1000u + 1u);
    EXPECT_EQ(lines[6], "#!ROWS 1000");
    EXPECT_EQ(lines[7], "#!COLUMNS 1000");
    EXPECT_EQ(lines[12], "#!CONSTRAINTS 1000");

    // Built from the test model's rule: the diagonal, and the cells where (j mod 4) + i = 1.
    const auto addTerm = [](std::string& line, int j) {
        line += (line.empty() ? "y" : " + y") + std::to_string(j);
    };
    std::string objective;
    std::string row[2];
    for (int j = 0; j < 1000; ++j) {
        addTerm(objective, j);
        for (int i = 0; i < 2; ++i)
            if (j == i || j % 4 + i == 1) addTerm(row[i], j);
    }
    EXPECT_EQ(lines[10], objective + " -> max;");
    EXPECT_EQ(lines[13], row[0] + " <= 10;");
    EXPECT_EQ(lines[14], row[1] + " <= 11;");
    EXPECT_EQ(lines[15], "y2 <= 12;");
    EXPECT_EQ(lines[13 + 999], "y999 <= 1009;");
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(text.back(), '\n');
}

// Models whose rows or columns hold nothing: each is written like any other, from the objective
// line to the empty last line.
TEST_F(LpTextExport, WritesRowsAndModelsWithoutTerms) {
    struct Case {
        const char* name;
        std::function<void(OVMathModel&)> build;
        const char* fromObjective;
    };
    const Case cases[] = {
        {"a row without any 1 starts with the blank of its bound",
         [](OVMathModel& m) {
             m.SetNbOfRows(1);
             m.SetNbOfColumns(3);
             m.SetRightPartValue(0, 4);
         },
         "y0 + y1 + y2 -> max;\n\n#!CONSTRAINTS 1\n <= 4;\n\n"},
        {"a right part never set is written as 0",
         [](OVMathModel& m) {
             m.SetNbOfRows(1);
             m.SetNbOfColumns(3);
             SetRow(m, 0, {1, 0, 1}, 0);
         },
         "y0 + y1 + y2 -> max;\n\n#!CONSTRAINTS 1\ny0 + y2 <= 0;\n\n"},
        {"rows sized after the columns have no storage and hold no 1",
         [](OVMathModel& m) {
             m.SetNbOfColumns(3);
             m.SetNbOfRows(2);
             m.SetMatrixValue(1, 1, 1);
             m.SetRightPartValue(0, 5);
             m.SetRightPartValue(1, 6);
             ASSERT_EQ(m.m_ppMatrix[0], nullptr);
         },
         "y0 + y1 + y2 -> max;\n\n#!CONSTRAINTS 2\n <= 5;\ny1 <= 6;\n\n"},
        {"one column",
         [](OVMathModel& m) {
             m.SetNbOfRows(1);
             m.SetNbOfColumns(1);
             SetRow(m, 0, {1}, 3);
         },
         "y0 -> max;\n\n#!CONSTRAINTS 1\ny0 <= 3;\n\n"},
        {"rows without columns: an objective without terms",
         [](OVMathModel& m) { m.SetNbOfRows(2); },
         " -> max;\n\n#!CONSTRAINTS 2\n <= 0;\n <= 0;\n\n"},
        {"an empty model", [](OVMathModel&) {}, " -> max;\n\n#!CONSTRAINTS 0\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVMathModel model;
        c.build(model);
        model.WriteOutput(1, 2);
        EXPECT_EQ(FromObjective(ReadText(OutputFile("WSN_01_002.LP"))), c.fromObjective);
    }
}

// Columns past 9999 have longer terms than the model's 5000 columns ever need; a host that sizes
// the public fields itself still gets every term whole.
TEST_F(LpTextExport, WritesTermsOfLongColumnNumbers) {
    OVMathModel model;
    model.SetNbOfRows(1);
    model.m_nNbOfColumns = 10002;
    model.m_ppMatrix[0] = new int[10002]();
    model.m_ppMatrix[0][9999] = 1;
    model.m_ppMatrix[0][10001] = 1;
    model.m_pRightPart[0] = 1;
    model.WriteOutput(1, 2);
    const std::vector<std::string> lines = Lines(ReadText(OutputFile("WSN_01_002.LP")));
    ASSERT_EQ(lines.size(), 15u);
    const std::string end = " + y9998 + y9999 + y10000 + y10001 -> max;";
    ASSERT_GT(lines[10].size(), end.size());
    EXPECT_EQ(lines[10].substr(lines[10].size() - end.size()), end);
    EXPECT_EQ(lines[13], "y9999 + y10001 <= 1;");
}

// The empty model's counts, which the table above does not show.
TEST_F(LpTextExport, WritesZeroCountsOfAnEmptyModel) {
    OVMathModel model;
    model.WriteOutput(0, 0);
    const std::vector<std::string> lines = Lines(ReadText(OutputFile("WSN_00_000.LP")));
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ(lines[6], "#!ROWS 0");
    EXPECT_EQ(lines[7], "#!COLUMNS 0");
}

// A second call must empty the file first: a shorter model leaves no tail of the longer one.
TEST_F(LpTextExport, SecondCallReplacesTheFile) {
    OVMathModel model;
    model.SetTestData();
    model.WriteOutput(3, 4);
    model.SetNbOfRows(1);
    model.SetNbOfColumns(1);
    model.SetMatrixValue(0, 0, 1);
    model.SetRightPartValue(0, 1);
    model.WriteOutput(3, 4);

    EXPECT_EQ(ReadBytes(OutputFile("WSN_03_004.LP")),
              OnDisk("# LP Problem\n#==============================\n# Series 3\n# Experiment 4\n"
                     "#==============================\n\n#!ROWS 1\n#!COLUMNS 1\n\n#!OBJECTIVE \n"
                     "y0 -> max;\n\n#!CONSTRAINTS 1\ny0 <= 1;\n\n"));
}

// A file that is written but cannot take the final name (a folder holds it) is reported in one
// line naming the file; the folder stays, and the temporary file is removed.
TEST_F(LpTextExport, ReportsAFileThatCannotTakeItsName) {
    fs::create_directories(OutputFile("WSN_01_002.LP") / "inside");
    OVMathModel model;
    test_models::FillWorkedExample(model);

    CaptureOutput output;
    model.WriteOutput(1, 2);
    output.Finish();

    const std::string start =
        "OVMathModel::WriteOutput(): cannot write " + OutputFile("WSN_01_002.LP").string() + ": ";
    EXPECT_EQ(output.Stderr().compare(0, start.size(), start), 0) << output.Stderr();
    EXPECT_EQ(std::count(output.Stderr().begin(), output.Stderr().end(), '\n'), 1);
    EXPECT_EQ(output.Stderr().back(), '\n');
    EXPECT_EQ(output.Stdout(), "");
    EXPECT_TRUE(fs::is_directory(OutputFile("WSN_01_002.LP") / "inside"));
    EXPECT_EQ(OutputFolderNames(), std::set<std::string>{"WSN_01_002.LP"});
}

// Without the folder nothing is made (neither the folder nor the file) and nothing is printed.
TEST(LpTextExportWithoutFolder, IsSilentAndWritesNothing) {
    ScopedWorkDir workDir;
    OVMathModel model;
    model.SetTestData();

    CaptureOutput output;
    model.WriteOutput(5, 7);
    output.Finish();

    EXPECT_EQ(output.Stdout(), "");
    EXPECT_EQ(output.Stderr(), "");
    EXPECT_TRUE(fs::is_empty(workDir.Path()));
}

// Numbers that do not fit the 2 and 3 digits are refused with one line and no file.
TEST_F(LpTextExport, RefusesNumbersOutsideTheirDigits) {
    struct Case {
        int series;
        int experiment;
        const char* message;
    };
    const Case cases[] = {
        {100, 0, "series number 100 is outside 0..99"},
        {-1, 0, "series number -1 is outside 0..99"},
        {INT_MIN, 0, "series number -2147483648 is outside 0..99"},
        {0, 1000, "experiment number 1000 is outside 0..999"},
        {99, -1, "experiment number -1 is outside 0..999"},
        {0, INT_MAX, "experiment number 2147483647 is outside 0..999"},
    };
    OVMathModel model;
    model.SetNbOfRows(1);
    model.SetNbOfColumns(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CaptureOutput output;
        model.WriteOutput(c.series, c.experiment);
        output.Finish();
        EXPECT_EQ(output.Stderr(), std::string("OVMathModel::WriteOutput(): ") + c.message + "\n");
        EXPECT_EQ(output.Stdout(), "");
        EXPECT_TRUE(fs::is_empty("output"));
    }
}

}  // namespace

#ifndef _WIN32
// Four writers of one name at once, each with a model of its own: guards against a fixed temporary
// name, through which one writer's rename carried another's half-written file into place (an
// unreadable final file) or a writer's own file vanished. The last complete rename wins: the file
// is whole and one of the four, nothing is printed and no temporary file is left.
TEST_F(LpTextExport, WritersOfOneNameAtOnceLeaveOneWholeFile) {
    constexpr int kWriters = 4;
    std::vector<OVMathModel> models(kWriters);
    std::set<std::string> expected;
    for (int w = 0; w < kWriters; ++w) {
        models[w].SetNbOfRows(300 + w);
        models[w].SetNbOfColumns(300);
        for (int i = 0; i < 300 + w; ++i) {
            models[w].SetMatrixValue(i, (i * 7 + w) % 300, 1);
            models[w].SetRightPartValue(i, 1 + w);
        }
        fs::create_directories(std::to_string(w) + "/output");
        fs::current_path(std::to_string(w));
        models[w].WriteOutput(6, 8);
        expected.insert(ReadBytes(OutputFile("WSN_06_008.LP")));
        fs::current_path("..");
    }
    for (int round = 0; round < 20; ++round) {
        CaptureOutput output;
        std::vector<std::thread> writers;
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&models, w] { models[w].WriteOutput(6, 8); });
        for (std::thread& writer : writers) writer.join();
        output.Finish();
        ASSERT_EQ(output.Stderr(), "") << "round " << round;
        ASSERT_EQ(expected.count(ReadBytes(OutputFile("WSN_06_008.LP"))), 1u) << "round " << round;
        ASSERT_EQ(OutputFolderNames(), std::set<std::string>{"WSN_06_008.LP"});
    }
}

// Links at the target's name and at the old temporary name: guards against writing through a
// planted link (its target overwritten with LP text). A link at the target's name to a regular
// file is replaced by the new file, a link to a special file is written through (a device is no
// place for a temporary file), and a write error there is reported.
TEST_F(LpTextExport, NeverWritesThroughALinkToARegularFile) {
    OVMathModel model;
    test_models::FillWorkedExample(model);
    test_files::WriteBytes("victim", "kept\n");
    fs::create_symlink("../victim", OutputFile("WSN_05_007.LP.tmp"));
    fs::create_symlink("../victim", OutputFile("WSN_05_007.LP"));
    CaptureOutput output;
    model.WriteOutput(5, 7);
    output.Finish();
    EXPECT_EQ(output.Stderr(), "");
    EXPECT_EQ(ReadBytes("victim"), "kept\n");
    EXPECT_FALSE(fs::is_symlink(OutputFile("WSN_05_007.LP")));
    EXPECT_EQ(ReadBytes(OutputFile("WSN_05_007.LP")), test_files::kWorkedExample);

    fs::create_symlink("/dev/null", OutputFile("WSN_05_008.LP"));
    fs::create_symlink("/dev/full", OutputFile("WSN_05_009.LP"));
    CaptureOutput devices;
    model.WriteOutput(5, 8);
    model.WriteOutput(5, 9);
    devices.Finish();
    EXPECT_EQ(devices.Stderr(), "OVMathModel::WriteOutput(): cannot write " +
                                    OutputFile("WSN_05_009.LP").string() +
                                    ": No space left on device\n");
    EXPECT_TRUE(fs::is_symlink(OutputFile("WSN_05_008.LP")));
    EXPECT_TRUE(fs::is_symlink(OutputFile("WSN_05_009.LP")));
    EXPECT_EQ(OutputFolderNames(), (std::set<std::string>{"WSN_05_007.LP", "WSN_05_007.LP.tmp",
                                                          "WSN_05_008.LP", "WSN_05_009.LP"}));
}
#endif

// The writer that tells its caller: the file below a folder given, and each failure with its text
// (numbers outside their digits, no folder "output", a write error), nothing printed.
TEST(LpTextWriter, ReportsWhetherTheFileWasWritten) {
    ScopedWorkDir workDir;
    OVMathModel model;
    test_models::FillWorkedExample(model);
    fs::create_directories("study/output");
    struct Case {
        const char* folder;
        int series;
        int experiment;
        int written;
        std::string message;
    };
    const fs::path file = fs::path("study") / "output" / "WSN_05_007.LP";
    const Case cases[] = {
        {"study", 5, 7, 1, ""},
        {"study/", 5, 7, 1, ""},
        {"study", 100, 7, 0, "series number 100 is outside 0..99"},
        {"study", 5, -1, 0, "experiment number -1 is outside 0..999"},
        {"elsewhere", 5, 7, 0,
         "cannot write " + (fs::path("elsewhere") / "output" / "WSN_05_007.LP").string() +
             ": No such file or directory"},
        {nullptr, 5, 7, 0,
         "cannot write " + OutputFile("WSN_05_007.LP").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder == nullptr ? "(null)" : c.folder);
        OVLpTextResult result;
        CaptureOutput output;
        EXPECT_EQ(OVWriteLpText(model, c.series, c.experiment, c.folder, result), c.written);
        output.Finish();
        EXPECT_EQ(output.Stdout() + output.Stderr(), "");
        EXPECT_EQ(std::string(result.m_sMessage), c.message);
        EXPECT_EQ(result.m_nSeries, c.written == 1 ? 5 : 0);
    }
    EXPECT_EQ(test_files::ReadBytes(file), OnDisk(test_files::kWorkedExample));
}
