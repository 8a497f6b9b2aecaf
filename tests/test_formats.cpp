// The standard formats of orvanta-solve (formats/): what --export-mps and --export-lp write reads
// back through CoinUtils as the same model with the same optimum, and every input that does not
// state a packing problem is refused with one line naming the first thing that does not fit.
#if __has_include(<StandardFormats.h>)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>

#include "SameModel.h"
#include "ScopedWorkDir.h"
#include "StandardFormats.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/Orvanta.h"

namespace {

namespace fs = std::filesystem;
using test_files::ReadBytes;
using test_files::WriteBytes;

// Guards against an export that another solver would read as another problem: both formats, with
// and without integer marks, read back as the same rows (a row without terms, a right part 0 and
// the largest one among them) and solve to the same objective.
TEST(StandardFormats, ExportsReadBackAsTheSameModel) {
    ScopedWorkDir workDir;
    std::mutex stdoutMutex;
    // Row 3 has no terms, row 5 the largest right part, row 30 the right part 0 (never set).
    OVMathModel written;
    written.SetNbOfRows(31);
    written.SetNbOfColumns(40);
    std::mt19937 random(7u);
    for (int i = 0; i < 31; ++i) {
        if (i < 30)
            written.SetRightPartValue(i, i == 5 ? 2147483647 : 1 + static_cast<int>(random() % 9));
        for (int j = 0; j < 40; ++j)
            if (i != 3 && (random() % 5 == 0 || i == j % 30)) written.SetMatrixValue(i, j, 1);
    }
    Orvanta solver;
    OVFloatSolution expected;
    solver.CalcFloatSolution(written, expected);
    ASSERT_EQ(40, expected.m_nNbOfValues);
    for (const char* name : {"m.mps", "m.lp"}) {
        for (const bool integer : {false, true}) {
            std::string problem;
            const bool mps = orvanta_formats::IsMpsName(name);
            ASSERT_TRUE(
                mps ? orvanta_formats::WriteMps(written, name, integer, stdoutMutex, problem)
                    : orvanta_formats::WriteLp(written, name, integer, stdoutMutex, problem))
                << problem;
            const std::string text = ReadBytes(name);
            // CoinMpsIO marks integer columns by their bounds, CoinLpIO in a section.
            EXPECT_EQ(integer, text.find(mps ? " UI BOUND " : "\nIntegers") != std::string::npos)
                << name;
            OVMathModel read;
            ASSERT_TRUE(orvanta_formats::ReadStandardFormat(name, read, stdoutMutex, problem))
                << problem;
            ExpectSameModel(written, read);
            OVFloatSolution solution;
            solver.CalcFloatSolution(read, solution);
            EXPECT_NEAR(expected.m_dObjective, solution.m_dObjective, 1e-9) << name;
        }
    }
#ifndef _WIN32
    // Compressed MPS is read as CoinUtils reads it (the Windows build's CoinUtils has no zlib).
    ASSERT_EQ(0, std::system("gzip -c m.mps > m.mps.gz"));
    OVMathModel read;
    std::string problem;
    ASSERT_TRUE(orvanta_formats::ReadStandardFormat("m.mps.gz", read, stdoutMutex, problem))
        << problem;
    ExpectSameModel(written, read);
#endif
}

struct Rejected {
    const char* name;
    const char* text;
    // The line without "NAME: ".
    const char* expected;
};

#define LP_HEAD "Maximize\n obj: y0 + y1 + y2\nSubject To\n"
#define NOT_PACKING " (only 0/1 packing models can be solved)"
#define MPS_HEAD "NAME T\nROWS\n N OBJ\n L R0\n L R1\nCOLUMNS\n"

const Rejected kRejected[] = {
    {"coefficient.lp", LP_HEAD " R0: y0 + y2 <= 2\n R7: y1 + 2.5 y2 <= 1\nEnd\n",
     "row R7 has the coefficient 2.5 for column y2" NOT_PACKING},
    {"negative.lp", LP_HEAD " R0: y0 - y2 <= 2\nEnd\n",
     "row R0 has the coefficient -1 for column y2" NOT_PACKING},
    {"objective.lp", "Maximize\n obj: y0 + 2 y1\nSubject To\n R0: y0 + y1 <= 2\nEnd\n",
     "the objective (maximize) has the coefficient 2 for column y1 (the sum of all variables "
     "maximized, or its negative minimized)" NOT_PACKING},
    {"minimize.lp", "Minimize\n obj: y0 + y1\nSubject To\n R0: y0 + y1 <= 2\nEnd\n",
     "the objective (minimize) has the coefficient 1 for column y0 (the sum of all variables "
     "maximized, or its negative minimized)" NOT_PACKING},
    {"missing.lp", "Maximize\n obj: y0\nSubject To\n R0: y0 + y1 <= 2\nEnd\n",
     "the objective (maximize) has the coefficient 0 for column y1 (the sum of all variables "
     "maximized, or its negative minimized)" NOT_PACKING},
    {"constant.lp", "Maximize\n obj: y0 + y1 + 4\nSubject To\n R0: y0 + y1 <= 2\nEnd\n",
     "the objective has the constant 4" NOT_PACKING},
    {"constant-min.lp", "Minimize\n obj: - y0 - y1 + 3\nSubject To\n R0: y0 + y1 <= 2\nEnd\n",
     "the objective has the constant 3" NOT_PACKING},
    {"lower.lp", LP_HEAD " R0: y0 + y2 <= 2\nBounds\n 1 <= y1\nEnd\n",
     "column y1 has the lower bound 1 (bounds 0..infinity)" NOT_PACKING},
    // Columns are checked before rows: the bound is named, not the row's >=.
    {"upper.lp", LP_HEAD " R0: y0 + y2 >= 2\nBounds\n y2 <= 10\nEnd\n",
     "column y2 has the upper bound 10 (bounds 0..infinity)" NOT_PACKING},
    {"binary.lp", LP_HEAD " R0: y0 + y2 <= 2\nBinaries\n y0\nEnd\n",
     "column y0 has the upper bound 1 (bounds 0..infinity)" NOT_PACKING},
    {"free.lp", LP_HEAD " R0: y0 + y2 <= 2\nBounds\n y0 free\nEnd\n",
     "column y0 has the lower bound -1.7976931348623157e+308 (bounds 0..infinity)" NOT_PACKING},
    {"greater.lp", LP_HEAD " R0: y0 + y2 >= 2\nEnd\n",
     "row R0 is a lower bound (>=), not an upper bound (<=)" NOT_PACKING},
    {"equal.lp", LP_HEAD " R0: y0 + y2 <= 2\n R1: y1 + y2 = 1\nEnd\n",
     "row R1 is an equation (=), not an upper bound (<=)" NOT_PACKING},
    {"fraction.lp", LP_HEAD " R0: y0 + y2 <= 2.5\nEnd\n",
     "row R0 has a right part of 2.5 (a whole number 0..2147483647)" NOT_PACKING},
    {"below.lp", LP_HEAD " R0: y0 + y2 <= -1\nEnd\n",
     "row R0 has a right part of -1 (a whole number 0..2147483647)" NOT_PACKING},
    {"above.lp", LP_HEAD " R0: y0 + y2 <= 2147483648\nEnd\n",
     "row R0 has a right part of 2147483648 (a whole number 0..2147483647)" NOT_PACKING},
    {"rows.mps", "NAME T\nROWS\n N OBJ\nCOLUMNS\n    y0 OBJ -1\nRHS\nENDATA\n",
     "it has no rows" NOT_PACKING},
    {"syntax.lp", "Maximize\n obj: y0 +\nSubject To\n R0: y0 <=\nEnd\n",
     "CoinUtils cannot read it as LP: Unable to read row monomial"},
    {"coefficient.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 2.5\nRHS\n    RHS R0 1 R1 1\nENDATA\n",
     "row R1 has the coefficient 2.5 for column y1" NOT_PACKING},
    // OBJSENSE makes CoinMpsIO read the fixed columns of MPS.
    {"maximize.mps",
     "NAME          T\nOBJSENSE\n    MAX\nROWS\n N  OBJ\n L  R0\nCOLUMNS\n"
     "    y0        OBJ       1              R0        1\n"
     "    y1        OBJ       3              R0        1\n"
     "RHS\n    RHS       R0        1\nENDATA\n",
     "the objective (maximize) has the coefficient 3 for column y1 (the sum of all variables "
     "maximized, or its negative minimized)" NOT_PACKING},
    {"range.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 1\nRHS\n    RHS R0 1 R1 3\nRANGES\n"
              "    RNG R1 2\nENDATA\n",
     "row R1 is a range, not an upper bound (<=)" NOT_PACKING},
    {"bound.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 1\nRHS\n    RHS R0 1 R1 1\nBOUNDS\n"
              " UP BND y1 4\nENDATA\n",
     "column y1 has the upper bound 4 (bounds 0..infinity)" NOT_PACKING},
    {"unknown.mps", MPS_HEAD "    y0 OBJ -1 R9 1\nRHS\nENDATA\n",
     "CoinUtils cannot read it as MPS: No match for row R9 at line 7 <     y0 OBJ -1 R9 1 >"},
    {"constant.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 1\nRHS\n    RHS OBJ 5 R0 1\nENDATA\n",
     "the objective has the constant -5" NOT_PACKING},
    {"nothing.mps", "", "CoinUtils cannot read it as MPS: EOF on file nothing.mps"},
};

// Guards every rule of acceptance and its line: one case per kind of input that is not a 0/1
// packing problem, each with its exact message; the model stays empty; nothing is printed.
TEST(StandardFormats, RefusesWhatIsNoPackingProblemWithItsLine) {
    ScopedWorkDir workDir;
    std::mutex stdoutMutex;
    for (const Rejected& c : kRejected) {
        WriteBytes(c.name, c.text);
        OVMathModel model;
        std::string problem;
        EXPECT_FALSE(orvanta_formats::ReadStandardFormat(c.name, model, stdoutMutex, problem))
            << c.name;
        EXPECT_EQ(c.expected, problem) << c.name;
        EXPECT_EQ(0, model.GetNbOfRows()) << c.name;
    }
    // Accepted forms: maximize the sum, or minimize its negative, with OBJSENSE in MPS.
    const Rejected accepted[] = {
        {"max.lp", LP_HEAD " R0: y0 + y2 <= 2\n R1: y1 + y2 <= 1\nEnd\n", ""},
        {"min.lp",
         "Minimize\n obj: - y0 - y1 - y2\nSubject To\n R0: y0 + y2 <= 2\n R1: y1 + y2 <= 1\nEnd\n",
         ""},
        {"max.mps",
         "NAME          T\nOBJSENSE\n    MAX\nROWS\n N  OBJ\n L  R0\n L  R1\nCOLUMNS\n"
         "    y0        OBJ       1              R0        1\n"
         "    y1        OBJ       1              R1        1\n"
         "    y2        OBJ       1              R0        1\n"
         "    y2        R1        1\n"
         "RHS\n    RHS       R0        2              R1        1\nENDATA\n",
         ""},
    };
    for (const Rejected& c : accepted) {
        WriteBytes(c.name, c.text);
        OVMathModel model;
        std::string problem;
        ASSERT_TRUE(orvanta_formats::ReadStandardFormat(c.name, model, stdoutMutex, problem))
            << c.name << problem;
        OVMathModel expected;
        test_models::FillWorkedExample(expected);
        ExpectSameModel(expected, model);
    }
    std::string problem;
    OVMathModel model;
    EXPECT_FALSE(orvanta_formats::ReadStandardFormat("absent.mps", model, stdoutMutex, problem));
    EXPECT_EQ("cannot be opened: No such file or directory", problem);
}

}  // namespace

#endif
