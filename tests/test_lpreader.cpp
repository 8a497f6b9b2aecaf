// The library's strict LP text reader (OVLpText.h): what OVMathModel::WriteOutput writes reads
// back as the same model, and anything else is refused at its first fault, "LINE:COLUMN: ...".
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "SameModel.h"
#include "ScopedWorkDir.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/OVLpText.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using test_files::kWorkedExample;
using test_files::ReadBytes;
using test_files::WithCrLf;
using test_files::WriteBytes;

// The public functions with the line orvanta-solve prints: "FILE:LINE:COLUMN: ..." or "FILE: ...".
struct LpTextReader {
    bool ReadText(const std::string& text, OVMathModel& model) {
        return OVReadLpTextBuffer(text.data(), text.size(), model, result) == 1;
    }
    bool ReadFile(const std::string& path, OVMathModel& model) {
        return OVReadLpText(path.c_str(), model, result) == 1;
    }
    std::string ErrorLine(const std::string& file) const {
        if (result.m_nLine == 0) return file + ": " + result.m_sMessage;
        return file + ":" + std::to_string(result.m_nLine) + ":" + std::to_string(result.m_nColumn) +
               ": " + result.m_sMessage;
    }
    int SeriesNumber() const { return result.m_nSeries; }
    int ExperimentNumber() const { return result.m_nExperiment; }
    OVLpTextResult result;
};

std::string WithoutCr(const std::string& text) {
    std::string result;
    for (char c : text)
        if (c != '\r') result += c;
    return result;
}

TEST(LpTextReaderReads, TheWorkedExampleWithEitherLineEnd) {
    OVMathModel expected;
    test_models::FillWorkedExample(expected);
    for (const std::string& text : {kWorkedExample, WithCrLf(kWorkedExample)}) {
        OVMathModel model;
        // Guards against a reader that adds to what the model held instead of replacing it.
        model.SetTestData();
        LpTextReader reader;
        ASSERT_TRUE(reader.ReadText(text, model)) << reader.ErrorLine("example.LP");
        ExpectSameModel(expected, model);
        EXPECT_EQ(5, reader.SeriesNumber());
        EXPECT_EQ(7, reader.ExperimentNumber());
    }
}

struct RoundTripCase {
    int rows;
    int columns;
    // Per mille of the cells that hold 1, outside the rows left empty.
    int density;
    // Every emptyEvery-th row has no 1 (0: none).
    int emptyEvery;
    // Every unsetEvery-th row keeps the right part it was never given (0: none).
    int unsetEvery;
    int series;
    int experiment;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.rows << "x" << c.columns << "-d" << c.density;
}

// A seeded random model; right parts from 1 to INT_MAX, the largest one included.
void MakeRandomModel(const RoundTripCase& c, std::uint32_t seed, OVMathModel& model) {
    std::mt19937 random(seed);
    model.SetNbOfRows(c.rows);
    model.SetNbOfColumns(c.columns);
    for (int i = 0; i < c.rows; ++i) {
        if (c.unsetEvery == 0 || i % c.unsetEvery != 0)
            model.SetRightPartValue(i, i == 0 ? INT_MAX : 1 + static_cast<int>(random() % 1000000));
        if (c.emptyEvery != 0 && i % c.emptyEvery == 0) continue;
        for (int j = 0; j < c.columns; ++j)
            if (static_cast<int>(random() % 1000) < c.density) model.SetMatrixValue(i, j, 1);
    }
}

class LpTextReaderRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Guards against a reader and a writer that disagree on any part of the format: the terms, their
// order, empty rows, right parts never set, the header numbers, lines longer than the reader's
// block (5000 columns) and files longer than it (700 x 700), and the Windows line end.
TEST_P(LpTextReaderRoundTrip, ReadsBackWhatTheWriterWrote) {
    const RoundTripCase& c = GetParam();
    ScopedWorkDir workDir;
    fs::create_directory("output");
    OVMathModel written;
    MakeRandomModel(c, static_cast<std::uint32_t>(c.rows * 7919 + c.columns), written);
    written.WriteOutput(c.series, c.experiment);
    char name[32];
    std::snprintf(name, sizeof name, "WSN_%02d_%03d.LP", c.series, c.experiment);
    const fs::path file = fs::path("output") / name;

    LpTextReader reader;
    OVMathModel read;
    ASSERT_TRUE(reader.ReadFile(file.string(), read)) << reader.ErrorLine(file.string());
    ExpectSameModel(written, read);
    EXPECT_EQ(c.series, reader.SeriesNumber());
    EXPECT_EQ(c.experiment, reader.ExperimentNumber());

    // The file carries the platform's line end; both are read, from memory and from a file.
    const std::string lf = WithoutCr(ReadBytes(file));
    for (const std::string& text : {lf, WithCrLf(lf)}) {
        OVMathModel fromText;
        ASSERT_TRUE(reader.ReadText(text, fromText)) << reader.ErrorLine("text");
        ExpectSameModel(written, fromText);
        WriteBytes("copy.LP", text);
        OVMathModel fromFile;
        ASSERT_TRUE(reader.ReadFile("copy.LP", fromFile)) << reader.ErrorLine("copy.LP");
        ExpectSameModel(written, fromFile);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Models, LpTextReaderRoundTrip,
    ::testing::Values(RoundTripCase{1, 1, 1000, 0, 0, 0, 0}, RoundTripCase{1, 1, 0, 0, 1, 99, 999},
                      RoundTripCase{5000, 1, 500, 7, 3, 9, 10},
                      RoundTripCase{3, 5000, 1000, 0, 2, 10, 99},
                      RoundTripCase{40, 60, 500, 4, 5, 5, 7}, RoundTripCase{30, 30, 0, 0, 0, 1, 1},
                      RoundTripCase{60, 40, 50, 0, 2, 42, 420},
                      RoundTripCase{700, 700, 500, 10, 9, 12, 345}));

struct BadText {
    const char* what;
    // The worked example with these replacements, each of the first occurrence.
    std::vector<std::pair<std::string, std::string>> replacements;
    const char* expected;
};

std::string Apply(const BadText& bad) {
    std::string text = kWorkedExample;
    for (const auto& [from, to] : bad.replacements) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos) ADD_FAILURE() << bad.what << ": no \"" << from << "\"";
        else text.replace(at, from.size(), to);
    }
    return text;
}

const char kEnd[] = "y1 + y2 <= 1;\n\n";

const BadText kBadTexts[] = {
    {"empty file", {{kWorkedExample, ""}}, "bad.LP:1:1: expected \"# LP Problem\""},
    {"title", {{"Problem", "problem"}}, "bad.LP:1:6: expected \"# LP Problem\""},
    {"title with a trailing blank", {{"Problem", "Problem "}}, "bad.LP:1:13: expected the end of the line"},
    {"NUL byte", {{"# LP Problem", std::string("# LP\0Problem", 12)}}, "bad.LP:1:5: expected \"# LP Problem\""},
    {"short rule", {{"=\n# Series", "\n# Series"}}, "bad.LP:2:31: expected \"#==============================\""},
    {"series with a leading zero", {{"Series 5", "Series 05"}},
     "bad.LP:3:10: expected a series number from 0 to 99 without leading zeros"},
    {"series 100", {{"Series 5", "Series 100"}}, "bad.LP:3:10: expected a series number from 0 to 99"},
    {"negative series", {{"Series 5", "Series -5"}}, "bad.LP:3:10: expected a series number from 0 to 99"},
    {"two blanks before the series", {{"Series 5", "Series  5"}},
     "bad.LP:3:10: expected a series number from 0 to 99"},
    {"experiment 1000", {{"Experiment 7", "Experiment 1000"}},
     "bad.LP:4:14: expected an experiment number from 0 to 999"},
    {"no empty line after the header", {{"=\n\n#!ROWS", "=\n#!ROWS"}}, "bad.LP:6:1: expected an empty line"},
    {"no rows", {{"ROWS 2", "ROWS 0"}}, "bad.LP:7:8: expected a row count from 1 to 5000"},
    {"5001 rows", {{"ROWS 2", "ROWS 5001"}}, "bad.LP:7:8: expected a row count from 1 to 5000"},
    {"a row count beyond any integer", {{"ROWS 2", "ROWS 99999999999999999999999"}},
     "bad.LP:7:8: expected a row count from 1 to 5000"},
    {"5001 columns", {{"COLUMNS 3", "COLUMNS 5001"}}, "bad.LP:8:11: expected a column count from 1 to 5000"},
    {"objective title without its blank", {{"OBJECTIVE ", "OBJECTIVE"}},
     "bad.LP:10:12: expected \"#!OBJECTIVE \""},
    {"objective shorter than the columns", {{"COLUMNS 3", "COLUMNS 4"}},
     "bad.LP:11:14: expected \" + y3\" (the objective names the 4 columns in order)"},
    {"objective longer than the columns", {{"COLUMNS 3", "COLUMNS 2"}},
     "bad.LP:11:9: expected \" -> max;\" (the objective names the 2 columns in order)"},
    {"objective out of order", {{"y0 + y1 + y2 ->", "y0 + y2 + y1 ->"}},
     "bad.LP:11:7: expected \" + y1\" (the objective names the 3 columns in order)"},
    {"objective without its tail", {{" -> max;", " -> min;"}},
     "bad.LP:11:18: expected \" -> max;\" (the objective names the 3 columns in order)"},
    {"constraint count unlike the rows", {{"CONSTRAINTS 2", "CONSTRAINTS 3"}},
     "bad.LP:13:15: expected the row count of \"#!ROWS 2\""},
    {"fewer constraint lines than rows", {{"ROWS 2", "ROWS 3"}, {"CONSTRAINTS 2", "CONSTRAINTS 3"}},
     "bad.LP:16:1: expected the constraint line of row 2 (\"#!ROWS 3\" counts the constraint lines)"},
    {"more constraint lines than rows", {{"ROWS 2", "ROWS 1"}, {"CONSTRAINTS 2", "CONSTRAINTS 1"}},
     "bad.LP:15:1: expected the empty last line (\"#!ROWS 1\" counts the constraint lines)"},
    {"an empty constraint line", {{"y0 + y2 <= 2;", ""}},
     "bad.LP:14:1: expected the constraint line of row 0 (\"#!ROWS 2\" counts the constraint lines)"},
    {"no empty last line", {{kEnd, "y1 + y2 <= 1;\n"}}, "bad.LP:16:1: expected the empty last line"},
    {"a line after the last", {{kEnd, "y1 + y2 <= 1;\n\n\n"}},
     "bad.LP:17:1: expected the end of the file after the empty last line"},
    {"bytes after the last line", {{kEnd, "y1 + y2 <= 1;\n\nx"}},
     "bad.LP:17:1: expected the end of the file after the empty last line"},
    {"last constraint without a line end", {{kEnd, "y1 + y2 <= 1;"}}, "bad.LP:15:14: expected a line end"},
    {"a carriage return without its newline at the end", {{kEnd, "y1 + y2 <= 1;\r"}},
     "bad.LP:15:15: expected \"\\n\" after \"\\r\""},
    {"a carriage return inside a line", {{"Series 5\n", "Series 5\r# Experiment 7\n"}},
     "bad.LP:3:11: expected the end of the line"},
    {"a \"\\r\\n\" among \"\\n\"", {{"Series 5\n", "Series 5\r\n"}},
     "bad.LP:3:11: expected the line end \"\\n\" of line 1"},
    {"a \"\\n\" among \"\\r\\n\"", {{"Problem\n", "Problem\r\n"}},
     "bad.LP:2:32: expected the line end \"\\r\\n\" of line 1"},
    {"a repeated term", {{"y0 + y2 <=", "y0 + y0 <="}},
     "bad.LP:14:7: expected a column index from 1 to 2 (terms in increasing order, without repeats)"},
    {"terms out of order", {{"y1 + y2 <=", "y2 + y1 <="}}, "bad.LP:15:3: expected \" <= \" after the last column y2"},
    {"a column beyond the last", {{"y0 + y2 <=", "y0 + y3 <="}}, "bad.LP:14:7: expected a column index from 1 to 2"},
    {"a column with a leading zero", {{"y0 + y2 <=", "y0 + y02 <="}},
     "bad.LP:14:7: expected a column index from 1 to 2 without leading zeros"},
    {"a term without its y", {{"y0 + y2 <=", "y0 + 2 <="}}, "bad.LP:14:6: expected \"y\""},
    {"a line that begins with neither a term nor \" <= \"", {{"y1 + y2 <=", "x1 + y2 <="}},
     "bad.LP:15:1: expected a term \"y<column>\" or \" <= \""},
    {"a tab between terms", {{"y0 + y2 <=", "y0 +\ty2 <="}},
     "bad.LP:14:4: expected \" + y<column>\" or \" <= \""},
    {"no blank after <=", {{"y0 + y2 <= 2;", "y0 + y2 <=2;"}},
     "bad.LP:14:11: expected \" + y<column>\" or \" <= \""},
    {"a negative right part", {{"<= 2;", "<= -2;"}}, "bad.LP:14:12: expected a right part from 0 to 2147483647"},
    {"a right part beyond int", {{"<= 2;", "<= 2147483648;"}},
     "bad.LP:14:12: expected a right part from 0 to 2147483647"},
    {"no semicolon", {{"<= 2;", "<= 2"}}, "bad.LP:14:13: expected \";\""},
    {"something after the semicolon", {{"<= 2;", "<= 2; "}}, "bad.LP:14:14: expected the end of the line"},
};

// Guards against a reader that accepts what the writer never writes, or that reports the wrong
// place or reason: one case per check, each with its exact line.
TEST(LpTextReaderRefuses, EachFaultAtItsPlace) {
    for (const BadText& bad : kBadTexts) {
        OVMathModel model;
        LpTextReader reader;
        EXPECT_FALSE(reader.ReadText(Apply(bad), model)) << bad.what;
        EXPECT_EQ(bad.expected, reader.ErrorLine("bad.LP")) << bad.what;
        // A refused text leaves no half-filled model behind.
        EXPECT_EQ(0, model.GetNbOfRows()) << bad.what;
    }
}

// Guards against the file path reading differently from the text path, at block boundaries and
// for a line longer than the reader's block, and against a silent failure on a missing file.
TEST(LpTextReaderRefuses, FilesLikeTexts) {
    ScopedWorkDir workDir;
    LpTextReader reader;
    OVMathModel model;
    EXPECT_FALSE(reader.ReadFile("missing.LP", model));
    EXPECT_EQ(0, reader.result.m_nLine);
    EXPECT_EQ("missing.LP: cannot be opened", reader.ErrorLine("missing.LP").substr(0, 28));

    for (const BadText& bad : kBadTexts) {
        WriteBytes("bad.LP", Apply(bad));
        EXPECT_FALSE(reader.ReadFile("bad.LP", model)) << bad.what;
        EXPECT_EQ(bad.expected, reader.ErrorLine("bad.LP")) << bad.what;
    }
    const std::string longLine = "y0 + y2 <= 2;" + std::string(3 << 20, ' ');
    WriteBytes("long.LP", Apply({"long line", {{"y0 + y2 <= 2;", longLine}}, ""}));
    EXPECT_FALSE(reader.ReadFile("long.LP", model));
    EXPECT_EQ("long.LP:14:14: expected the end of the line", reader.ErrorLine("long.LP"));
}

// Right parts 0 stay at the model's 0; a row without terms begins with the blank of " <= ".
TEST(LpTextReaderReads, RowsWithoutTermsAndRightPartsZero) {
    std::string text = kWorkedExample;
    text.replace(text.find("y0 + y2 <= 2;"), 13, " <= 0;");
    OVMathModel model;
    LpTextReader reader;
    ASSERT_TRUE(reader.ReadText(text, model)) << reader.ErrorLine("text");
    EXPECT_EQ(0, model.GetRightPartValue(0));
    EXPECT_EQ(1, model.GetRightPartValue(1));
    for (int j = 0; j < 3; ++j) EXPECT_EQ(0, model.GetMatrixValue(0, j));
}

}  // namespace
