// The standard formats of orvanta-solve (formats/): what --export-mps and --export-lp write is the
// layout other solvers' tools write and reads back as the same model with the same optimum; every
// input that does not state a packing problem is refused with one line naming the first thing that
// does not fit; and no input, however broken, crashes the reader or makes it hold without bound.
#if __has_include(<StandardFormats.h>)

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "ModelFiles.h"
#include "SameModel.h"
#include "ScopedWorkDir.h"
#include "StandardFormats.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "TextLines.h"
#include "orvanta/Orvanta.h"

#ifdef ORVANTA_FORMATS_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

namespace fs = std::filesystem;
using orvanta_formats::StandardFormat;
using test_files::ReadBytes;
using test_files::WriteBytes;

std::string Written(OVMathModel& model, StandardFormat format, bool integer) {
    std::string text;
    const orvanta_formats::TextSink sink = [&text](const char* data, std::size_t size) {
        text.append(data, size);
        return true;
    };
    if (format == StandardFormat::Mps)
        orvanta_formats::WriteMps(model, integer, sink);
    else
        orvanta_formats::WriteLp(model, integer, sink);
    return text;
}

#ifdef ORVANTA_FORMATS_HAVE_ZLIB
// The text, repeated, as a compressed file.
void WriteCompressed(const char* path, const std::string& text, int times) {
    gzFile file = gzopen(path, "wb");
    ASSERT_NE(nullptr, file);
    for (int k = 0; k < times; ++k)
        ASSERT_EQ(static_cast<int>(text.size()),
                  gzwrite(file, text.data(), static_cast<unsigned>(text.size())));
    ASSERT_EQ(Z_OK, gzclose(file));
}
#endif

bool ReadText(const std::string& text, StandardFormat format, OVMathModel& model,
              std::string& problem) {
    return orvanta_formats::ReadStandardText(text.data(), text.size(), format, model, problem);
}

// Guards against an export that another solver would read as another problem: both formats, with
// and without integer marks, read back as the same rows (a row without terms, a right part 0 and
// the largest one among them) and solve to the same objective, from memory and from files.
TEST(StandardFormats, ExportsReadBackAsTheSameModel) {
    ScopedWorkDir workDir;
    // Row 3 has no terms, row 5 the largest right part, row 30 the right part 0 (never set).
    OVMathModel written;
    written.SetNbOfRows(31);
    written.SetNbOfColumns(140);
    std::mt19937 random(7u);
    for (int i = 0; i < 31; ++i) {
        if (i < 30)
            written.SetRightPartValue(i, i == 5 ? 2147483647 : 1 + static_cast<int>(random() % 9));
        for (int j = 0; j < 140; ++j)
            if (i != 3 && (random() % 5 == 0 || i == j % 30)) written.SetMatrixValue(i, j, 1);
    }
    Orvanta solver;
    OVFloatSolution expected;
    solver.CalcFloatSolution(written, expected);
    ASSERT_EQ(140, expected.m_nNbOfValues);
    for (const char* name : {"m.mps", "m.lp"}) {
        const StandardFormat format =
            orvanta_formats::IsMpsName(name) ? StandardFormat::Mps : StandardFormat::Lp;
        for (const bool integer : {false, true}) {
            const std::string text = Written(written, format, integer);
            // MPS marks integer columns by their bounds, LP in a section.
            EXPECT_EQ(integer,
                      text.find(format == StandardFormat::Mps ? " UI BOUND " : "\nIntegers") !=
                          std::string::npos)
                << name;
            OVMathModel read;
            std::string problem;
            ASSERT_TRUE(ReadText(text, format, read, problem)) << problem;
            ExpectSameModel(written, read);
            WriteBytes(name, text);
            OVMathModel fromFile;
            ASSERT_TRUE(orvanta_formats::ReadStandardFormat(name, fromFile, problem)) << problem;
            ExpectSameModel(written, fromFile);
            OVFloatSolution solution;
            solver.CalcFloatSolution(read, solution);
            EXPECT_NEAR(expected.m_dObjective, solution.m_dObjective, 1e-9) << name;
        }
    }
    // Compressed MPS, where the build has zlib; without it, a clear refusal.
    OVMathModel read;
    std::string problem;
#ifdef ORVANTA_FORMATS_HAVE_ZLIB
    WriteCompressed("m.mps.gz", ReadBytes("m.mps"), 1);
    ASSERT_TRUE(orvanta_formats::ReadStandardFormat("m.mps.gz", read, problem)) << problem;
    ExpectSameModel(written, read);
    // Written compressed as the program writes NAME.mps.gz: gzip, read back alike, and a sink
    // that says no stops the compressor.
    for (const bool integer : {false, true}) {
        std::string compressed;
        orvanta_formats::Compressor compressor([&compressed](const char* data, std::size_t size) {
            compressed.append(data, size);
            return true;
        });
        orvanta_formats::WriteMps(written, integer, compressor.Sink());
        ASSERT_TRUE(compressor.Finish());
        ASSERT_GE(compressed.size(), 2u);
        EXPECT_EQ("\x1f\x8b", compressed.substr(0, 2));
        WriteBytes("written.mps.gz", compressed);
        OVMathModel back;
        ASSERT_TRUE(orvanta_formats::ReadStandardFormat("written.mps.gz", back, problem))
            << problem;
        ExpectSameModel(written, back);
    }
    int calls = 0;
    orvanta_formats::Compressor refused([&calls](const char*, std::size_t) { return ++calls < 0; });
    const std::string text = Written(written, StandardFormat::Mps, true);
    // The first piece may stay within zlib's own buffer; the end hands it on at the latest.
    const bool first = refused.Sink()(text.data(), text.size());
    EXPECT_FALSE(first && refused.Finish());
    EXPECT_FALSE(refused.Sink()(text.data(), text.size()));
    EXPECT_EQ(1, calls);
    WriteBytes("cut.mps.gz", ReadBytes("m.mps.gz").substr(0, 200));
    EXPECT_FALSE(orvanta_formats::ReadStandardFormat("cut.mps.gz", read, problem));
    EXPECT_EQ(0u, problem.find("cannot be decompressed: ")) << problem;
#else
    EXPECT_FALSE(orvanta_formats::CanCompress());
    orvanta_formats::Compressor compressor([](const char*, std::size_t) { return true; });
    EXPECT_FALSE(compressor.Finish());
    WriteBytes("m.mps.gz", ReadBytes("m.mps"));
    EXPECT_FALSE(orvanta_formats::ReadStandardFormat("m.mps.gz", read, problem));
    EXPECT_EQ("is compressed (.gz), and this build reads no compressed files (built without zlib)",
              problem);
#endif
}

// Guards the layout against drifting from what CoinMpsIO (free MPS, full numbers) and CoinLpIO
// wrote for these models, which the cbc program and the README's examples read: two entries a
// MPS line, the objective's first, right parts 0 left out; ten LP terms a line, the relation
// after a line end when a row's terms fill their last line.
TEST(StandardFormats, WritersKeepTheLayoutOfCoinUtils) {
    OVMathModel example;
    test_models::FillWorkedExample(example);
    EXPECT_EQ(
        "NAME          ORVANTA   FREE\nROWS\n N  OBJROW\n L  R0\n L  R1\nCOLUMNS\n"
        "    y0 OBJROW -1 R0 1\n    y1 OBJROW -1 R1 1\n    y2 OBJROW -1 R0 1\n"
        "    y2 R1 1\nRHS\n    RHS R0 2 R1 1\nBOUNDS\n UI BOUND y0 1e+30\n"
        " UI BOUND y1 1e+30\n UI BOUND y2 1e+30\nENDATA\n",
        Written(example, StandardFormat::Mps, true));
    EXPECT_EQ(
        "\\Problem name: ORVANTA\n\nMinimize\npacking: - y0 - y1 - y2\nSubject To\n"
        "R0:  y0 + y2 <= 2\nR1:  y1 + y2 <= 1\nBounds\nEnd\n",
        Written(example, StandardFormat::Lp, false));
    // Row 0 holds all 11 columns, row 1 the first 10 and the largest right part, row 2 nothing.
    OVMathModel lines;
    lines.SetNbOfRows(3);
    lines.SetNbOfColumns(11);
    for (int j = 0; j < 11; ++j) {
        lines.SetMatrixValue(0, j, 1);
        if (j < 10) lines.SetMatrixValue(1, j, 1);
    }
    lines.SetRightPartValue(0, 1);
    lines.SetRightPartValue(1, 2147483647);
    std::string columns;
    for (int j = 0; j < 11; ++j) {
        const std::string y = "    y" + std::to_string(j);
        columns += y + " OBJROW -1 R0 1\n" + (j < 10 ? y + " R1 1\n" : "");
    }
    EXPECT_EQ("NAME          ORVANTA   FREE\nROWS\n N  OBJROW\n L  R0\n L  R1\n L  R2\nCOLUMNS\n" +
                  columns + "RHS\n    RHS R0 1 R1 2147483647\nENDATA\n",
              Written(lines, StandardFormat::Mps, false));
    EXPECT_EQ(
        "\\Problem name: ORVANTA\n\nMinimize\n"
        "packing: - y0 - y1 - y2 - y3 - y4 - y5 - y6 - y7 - y8 - y9\n - y10\nSubject To\n"
        "R0:  y0 + y1 + y2 + y3 + y4 + y5 + y6 + y7 + y8 + y9\n + y10 <= 1\n"
        "R1:  y0 + y1 + y2 + y3 + y4 + y5 + y6 + y7 + y8 + y9\n <= 2147483647\n"
        "R2:  <= 0\nBounds\nIntegers\ny0 y1 y2 y3 y4 y5 y6 y7 y8 y9 \ny10 \nEnd\n",
        Written(lines, StandardFormat::Lp, true));
}

// Guards the writers' contract with the program's file writer: chunks of about 1 MiB, and not
// one more call once the sink has said no (a full disk must not be written on to the end).
TEST(StandardFormats, WritersHandChunksAndStopWhenTheSinkFails) {
    // Half of the cells 1: some 3 MB of text in either format.
    OVMathModel model;
    model.SetNbOfRows(1000);
    model.SetNbOfColumns(500);
    for (int i = 0; i < 1000; ++i)
        for (int j = i % 2; j < 500; j += 2) model.SetMatrixValue(i, j, 1);
    for (const StandardFormat format : {StandardFormat::Mps, StandardFormat::Lp}) {
        std::vector<std::size_t> sizes;
        const orvanta_formats::TextSink all = [&sizes](const char*, std::size_t size) {
            sizes.push_back(size);
            return true;
        };
        int calls = 0;
        const orvanta_formats::TextSink refusing = [&calls](const char*, std::size_t) {
            ++calls;
            return false;
        };
        if (format == StandardFormat::Mps) {
            orvanta_formats::WriteMps(model, true, all);
            orvanta_formats::WriteMps(model, true, refusing);
        } else {
            orvanta_formats::WriteLp(model, true, all);
            orvanta_formats::WriteLp(model, true, refusing);
        }
        ASSERT_GE(sizes.size(), 2u);
        for (std::size_t k = 0; k + 1 < sizes.size(); ++k) {
            EXPECT_GE(sizes[k], std::size_t{1} << 20);
            EXPECT_LE(sizes[k], std::size_t{5} << 18);
        }
        EXPECT_EQ(1, calls);
    }
}

struct Rejected {
    const char* name;
    const char* text;
    // The line without "NAME: ".
    const char* expected;
};

#define LP_HEAD "Maximize\n obj: y0 + y1 + y2\nSubject To\n"
#define NOT_PACKING " (only 0/1 packing models can be solved)"
#define LONG_NAME "c123456789012345678901234567890123456789_and_more_of_it"
#define LONG_SHOWN "c123456789012345678901234567890123456789..."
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
     "column y0 has the lower bound -inf (bounds 0..infinity)" NOT_PACKING},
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
     "line 3: expected a number or a column after the sign, not Subject"},
    {"coefficient.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 2.5\nRHS\n    RHS R0 1 R1 1\nENDATA\n",
     "row R1 has the coefficient 2.5 for column y1" NOT_PACKING},
    // The fixed columns of MPS, with OBJSENSE in the next-line form.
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
    // An upper bound below the right part of every row holding the column cuts the problem.
    {"bound.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 1\nRHS\n    RHS R0 1 R1 3\nBOUNDS\n"
              " UP BND y1 2\nENDATA\n",
     "column y1 has the upper bound 2 (bounds 0..infinity)" NOT_PACKING},
    {"unknown.mps", MPS_HEAD "    y0 OBJ -1 R9 1\nRHS\nENDATA\n", "line 7: unknown row R9"},
    {"constant.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 1\nRHS\n    RHS OBJ 5 R0 1\nENDATA\n",
     "the objective has the constant -5" NOT_PACKING},
    {"nothing.mps", "", "it is empty"},
    {"many.mps", MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1\n    y0 R1 1\nENDATA\n",
     "line 9: column y0 appears again after other columns"},
    {"twice.lp", LP_HEAD " R0: y0 + y2 + y0 <= 2\nEnd\n",
     "line 4: column y0 appears twice in row R0"},
    {"quadratic.lp", LP_HEAD " R0: y0 + [ y2 ^ 2 ] <= 2\nEnd\n",
     "line 4: expected a number or a column after the sign, not ["},
    {"sos.lp", LP_HEAD " R0: y0 + y2 <= 2\nSOS\n s1: S1:: y0:1 y2:2\nEnd\n",
     "line 5: the section SOS is not read (packing problems have none)"},
    {"sense.mps", "NAME T\nOBJSENSE MAXIMUM\nROWS\nENDATA\n",
     "line 2: expected MAX or MIN in OBJSENSE, not MAXIMUM"},
    // Names in a refusal are cut to their first 40 characters, so that the line stays short
    // whatever the file names its rows and columns.
    {"long-names.mps",
     MPS_HEAD "    y0 OBJ -1 R0 1\n    " LONG_NAME " R1 1\nRHS\n    RHS R0 1 R1 1\nENDATA\n",
     "the objective (minimize) has the coefficient 0 for column " LONG_SHOWN
     " (the sum of all variables maximized, or its negative minimized)" NOT_PACKING},
    {"long-row.lp",
     LP_HEAD " R0: y0 + y2 <= 2\n " LONG_NAME ": y1 + y2 >= 1\nEnd\n",
     "row " LONG_SHOWN " is a lower bound (>=), not an upper bound (<=)" NOT_PACKING},
};

// Guards every rule of acceptance and its line: one case per kind of input that is not a 0/1
// packing problem or not well-formed, each with its exact message; the model stays empty.
TEST(StandardFormats, RefusesWhatIsNoPackingProblemWithItsLine) {
    ScopedWorkDir workDir;
    for (const Rejected& c : kRejected) {
        WriteBytes(c.name, c.text);
        OVMathModel model;
        model.SetTestData();
        std::string problem;
        EXPECT_FALSE(orvanta_formats::ReadStandardFormat(c.name, model, problem)) << c.name;
        EXPECT_EQ(c.expected, problem) << c.name;
        EXPECT_EQ(0, model.GetNbOfRows()) << c.name;
    }
    // Accepted forms: maximize the sum, or minimize its negative, with OBJSENSE in MPS in both
    // of its forms; labels, line breaks inside a row, other spellings, comments, bounds that
    // restate the default, integer marks, and the LP text's keywords in any case.
    const Rejected accepted[] = {
        {"max.lp", LP_HEAD " R0: y0 + y2 <= 2\n R1: y1 + y2 <= 1\nEnd\n", ""},
        {"min.lp",
         "Minimize\n obj: - y0 - y1 - y2\nSubject To\n R0: y0 + y2 <= 2\n R1: y1 + y2 <= 1\nEnd\n",
         ""},
        {"spellings.lp",
         "\\ a comment\nMAXIMISE\n y0 + 1 y1\n + y2 \\ the rest\nsuch that\n y0\n + y2 =< 2\n"
         " c2: 1 y1 + y2 + 0 y0 < 1.0e0\nbounds\n y0 >= 0\n 0 <= y1 <= +infinity\n y2 <= 1e30\n"
         "GENERAL\n y0 y1\nINTEGERS\n y2\neNd\n",
         ""},
        {"st.lp", "max\nobj:y0+y1+y2\ns.t.\nR0:y0+y2<=2\nR1:y1+y2<=1\nend\n", ""},
        {"max.mps",
         "NAME          T\nOBJSENSE\n    MAX\nROWS\n N  OBJ\n L  R0\n L  R1\nCOLUMNS\n"
         "    y0        OBJ       1              R0        1\n"
         "    y1        OBJ       1              R1        1\n"
         "    y2        OBJ       1              R0        1\n"
         "    y2        R1        1\n"
         "RHS\n    RHS       R0        2              R1        1\nENDATA\n",
         ""},
        {"free.mps",
         "* a comment\nNAME T FREE\nOBJSENSE MAXIMIZE\nROWS\n N OBJ\n L R0\n L R1\n N FREE\n"
         "COLUMNS\n    MARKER 'MARKER' 'INTORG'\n    y0 OBJ 1 R0 1\n    y1 OBJ 1 R1 1\n    y1 FREE "
         "4\n"
         "    MARKER 'MARKER' 'INTEND'\n    y2 OBJ 1 R0 1\n    y2 R1 1\n"
         "RHS\n    R0 2 R1 1\nBOUNDS\n PL BND y0\n UI BND y1 1e30\n LO BND y2 0\nENDATA\n",
         ""},
        // Fixed MPS with blanks inside names, read by the fields' columns.
        {"fixed.mps",
         "NAME          T\nROWS\n N  OBJ\n L  ROW 0\n L  ROW 1\nCOLUMNS\n"
         "    Y 0       OBJ       -1             ROW 0     1\n"
         "    Y 1       OBJ       -1             ROW 1     1\n"
         "    Y 2       OBJ       -1             ROW 0     1\n"
         "    Y 2       ROW 1     1\n"
         "RHS\n    RHS       ROW 0     2              ROW 1     1\nENDATA\n",
         ""},
    };
    for (const Rejected& c : accepted) {
        WriteBytes(c.name, c.text);
        OVMathModel model;
        std::string problem;
        ASSERT_TRUE(orvanta_formats::ReadStandardFormat(c.name, model, problem))
            << c.name << ": " << problem;
        OVMathModel expected;
        test_models::FillWorkedExample(expected);
        ExpectSameModel(expected, model);
    }
    std::string problem;
    OVMathModel model;
    EXPECT_FALSE(orvanta_formats::ReadStandardFormat("absent.mps", model, problem));
    EXPECT_EQ("cannot be opened: No such file or directory", problem);
}

struct AsPeersRead {
    const char* name;
    std::string text;
    // Read: the rows as "0110..." and their right parts; refused: the problem.
    std::vector<std::string> rows;
    std::vector<int> rightParts;
    const char* refused;
};

#define FIXED_ROWS "ROWS\n N  OBJ\n L  R0\n L  R1\nCOLUMNS\n"
#define FIXED_XY                                              \
    "    X         OBJ                 -1   R0                   1\n" \
    "    Y         OBJ                 -1   R1                   1\n"
#define FIXED_RHS "RHS\n    RHS       R0                   1   R1                   1\n"

// Guards against reading a file otherwise than the readers of GLPK (glpsol) and of the engine
// (CoinMpsIO, CoinLpIO) read it: free MPS split at blanks, bounds without a value, integer
// markers, comments and continued columns of fixed MPS, bounds that change nothing, the files
// both write; where they part, the rule chosen (the README's). Each case is read as the rows
// shown, or refused with its line; never read as another problem.
TEST(StandardFormats, ReadsFilesAsTheirPeersDo) {
    const std::vector<std::string> two = {"101", "011"};
    const AsPeersRead cases[] = {
        // A bound line without a value, and an RHS line with two blanks before the row.
        {"pl-bound.mps",
         "NAME          PLB\nROWS\n N  obj\n L  r0\nCOLUMNS\n    x0 obj -1 r0 1\nRHS\n    RHS r0 4\n"
         "BOUNDS\n PL BND x0\nENDATA\n",
         {"1"}, {4}, nullptr},
        {"pl.mps",
         "NAME t\nROWS\n N obj\n L c1\nCOLUMNS\n x c1 1 obj -1\nRHS\n RHS1 c1 1\nBOUNDS\n PL BND1 x\n"
         "ENDATA\n",
         {"1"}, {1}, nullptr},
        {"pl_free.mps",
         "NAME pl_free\nROWS\n N objective_row\n L constraint_one\nCOLUMNS\n"
         " x constraint_one 1 objective_row -1\n y constraint_one 1 objective_row -1\nRHS\n"
         " RHS1 constraint_one 1\nBOUNDS\n PL BND1 x\nENDATA\n",
         {"11"}, {1}, nullptr},
        {"rhs-two-blanks.mps",
         "NAME          TWO\nROWS\n N  obj\n L  r0\nCOLUMNS\n     x0  obj  -1\n     x0  r0  1\n"
         "RHS\n     RHS  r0  4\nENDATA\n",
         {"1"}, {4}, nullptr},
        {"bounds-free.mps",
         "NAME B FREE\nROWS\n N obj\n L r0\nCOLUMNS\n x obj -1 r0 1\n y obj -1 r0 1\nRHS\n r0 3\n"
         "BOUNDS\n FR x\n BV y\nENDATA\n",
         {}, {}, "column x has the lower bound -inf (bounds 0..infinity)" NOT_PACKING},
        {"mi.mps",
         "NAME B\nROWS\n N obj\n L r0\nCOLUMNS\n x obj -1 r0 1\nRHS\n r0 3\nBOUNDS\n MI BND x\n"
         "ENDATA\n",
         {}, {}, "column x has the lower bound -inf (bounds 0..infinity)" NOT_PACKING},
        {"negative.mps",
         "NAME B\nROWS\n N obj\n L r0\nCOLUMNS\n x obj -1 r0 1\nRHS\n r0 3\nBOUNDS\n LO BND x -2\n"
         "ENDATA\n",
         {}, {}, "column x has the lower bound -2 (bounds 0..infinity)" NOT_PACKING},
        // Integer markers without bounds: 0..1, a bound that cuts where a right part is larger.
        {"marker-no-bounds.mps",
         "NAME          MARK\nROWS\n N  obj\n L  r0\nCOLUMNS\n    M1 'MARKER' 'INTORG'\n"
         "    x0 obj -1 r0 1\n    M2 'MARKER' 'INTEND'\nRHS\n    RHS r0 5\nENDATA\n",
         {}, {}, "column x0 has the upper bound 1 (bounds 0..infinity)" NOT_PACKING},
        {"marker_b5.mps",
         "NAME          T\nROWS\n N  OBJ\n L  R0\nCOLUMNS\n"
         "    M0000001  'MARKER'                 'INTORG'\n    C0        OBJ                 -1\n"
         "    C0        R0                   1\n    M0000002  'MARKER'                 'INTEND'\n"
         "RHS\n    RHS       R0                   5\nENDATA\n",
         {}, {}, "column C0 has the upper bound 1 (bounds 0..infinity)" NOT_PACKING},
        {"marker-one.mps",
         "NAME M\nROWS\n N obj\n L r0\nCOLUMNS\n M 'MARKER' 'INTORG'\n x obj -1 r0 1\n"
         " M 'MARKER' 'INTEND'\n y obj -1 r0 1\nRHS\n r0 1\nENDATA\n",
         {"11"}, {1}, nullptr},
        {"marker-up.mps",
         "NAME M\nROWS\n N obj\n L r0\nCOLUMNS\n M 'MARKER' 'INTORG'\n x obj -1 r0 1\n"
         " M 'MARKER' 'INTEND'\nRHS\n r0 5\nBOUNDS\n UP BND x 5\nENDATA\n",
         {"1"}, {5}, nullptr},
        // A lower bound alone leaves the marker's 1 to GLPK and no upper bound to the engine:
        // read where 1 changes nothing, refused where the two would differ.
        {"marker-lower.mps",
         "NAME M\nROWS\n N obj\n L r0\nCOLUMNS\n M 'MARKER' 'INTORG'\n x obj -1 r0 1\n"
         " M 'MARKER' 'INTEND'\nRHS\n r0 1\nBOUNDS\n LO BND x 0\nENDATA\n",
         {"1"}, {1}, nullptr},
        {"marker-lower-cuts.mps",
         "NAME M\nROWS\n N obj\n L r0\nCOLUMNS\n M 'MARKER' 'INTORG'\n x obj -1 r0 1\n"
         " M 'MARKER' 'INTEND'\nRHS\n r0 5\nBOUNDS\n LO BND x 0\nENDATA\n",
         {}, {},
         "column x is integer by its marker with a lower bound alone: its upper bound is 1 to "
         "some readers, infinity to others (bounds 0..infinity)" NOT_PACKING},
        // Upper bounds that no solution reaches anyway: at least the least right part of the
        // rows holding the column.
        {"redundant.mps",
         "NAME R\nROWS\n N obj\n L r0\n L r1\nCOLUMNS\n y0 obj -1 r0 1\n y1 obj -1 r1 1\n"
         " y2 obj -1 r0 1\n y2 r1 1\nRHS\n r0 2 r1 1\nBOUNDS\n UP B y0 2\n UI B y1 1\n BV B y2\n"
         " UP B y0 7.5\nENDATA\n",
         two, {2, 1}, nullptr},
        {"free-column.mps",
         "NAME R\nROWS\n N obj\n L r0\nCOLUMNS\n y0 obj -1 r0 1\n y1 obj -1\nRHS\n r0 2\n"
         "BOUNDS\n UP B y1 3\nENDATA\n",
         {}, {}, "column y1 has the upper bound 3 (bounds 0..infinity)" NOT_PACKING},
        // Comments after the fields, and a blank column name that continues the column.
        {"dollar.mps",
         "NAME          DOLLAR\nROWS\n N  OBJ       $ objective\n L  R0        $ first row\n"
         "COLUMNS\n    X         OBJ                 -1   R0                   1\n"
         "    Y         OBJ                 -1   R0                   1   $ two\n"
         "RHS\n    RHS       R0                   3\nENDATA\n",
         {"11"}, {3}, nullptr},
        {"blankname.mps",
         "NAME          CONT\n" FIXED_ROWS
         "    X         OBJ                 -1   R0                   1\n"
         "              R1                   1\n"
         "    Y         OBJ                 -1   R1                   1\n" FIXED_RHS "ENDATA\n",
         {"10", "11"}, {1, 1}, nullptr},
        {"blank-first.mps",
         "NAME          CONT\n" FIXED_ROWS "              R1                   1\n" FIXED_XY
         FIXED_RHS "ENDATA\n",
         {}, {},
         "line 7: a blank column name (continuing the column before) before the first column"},
        {"blank-free.mps",
         "NAME          CONT   FREE\n" FIXED_ROWS FIXED_XY "              R1                   1\n"
         FIXED_RHS "ENDATA\n",
         {}, {}, "line 9: a line of 2 fields in COLUMNS"},
        {"objsense-fixed.mps",
         "NAME          T\nOBJSENSE    MAX\n" FIXED_ROWS
         "    X         OBJ                  1   R0                   1\n"
         "    Y         OBJ                  1   R1                   1\n" FIXED_RHS "ENDATA\n",
         {"10", "01"}, {1, 1}, nullptr},
        {"objsense-free.mps",
         "NAME T FREE\nOBJSENSE\n MAX\nROWS\n N OBJ\n L R0\nCOLUMNS\n X OBJ 1 R0 1\nRHS\n R0 1\n"
         "ENDATA\n",
         {"1"}, {1}, nullptr},
        {"ranges-row.mps",
         "NAME T FREE\nROWS\n N OBJ\n L R0\n L R1\nCOLUMNS\n X OBJ -1 R0 1\n Y OBJ -1 R1 1\nRHS\n"
         " R0 1 R1 4\nRANGES\n RNG R1 3\nENDATA\n",
         {}, {}, "row R1 is a range, not an upper bound (<=)" NOT_PACKING},
        // What the engine's writers (CoinMpsIO fixed and free, CoinLpIO) and glpsol (fixed, free,
        // LP) write for rows 101 and 011 with right parts 1 and columns 0..1 integer.
        {"coin-fixed.mps",
         "NAME          BLANK   \nROWS\n N  OBJROW\n L  R0\n L  R1\nCOLUMNS\n"
         "    y0        OBJROW     -1.           R0        1.          \n"
         "    y1        OBJROW     -1.           R1        1.          \n"
         "    y2        OBJROW     -1.           R0        1.          \n"
         "    y2        R1        1.          \n"
         "RHS\n    RHS       R0        1.             R1        1.          \nBOUNDS\n"
         " BV BOUND     y0        1.          \n BV BOUND     y1        1.          \n"
         " BV BOUND     y2        1.          \nENDATA\n",
         two, {1, 1}, nullptr},
        {"coin-free.mps",
         "NAME          BLANK     FREE\nROWS\n N  OBJROW\n L  R0\n L  R1\nCOLUMNS\n"
         "    y0 OBJROW -1 R0 1\n    y1 OBJROW -1 R1 1\n    y2 OBJROW -1 R0 1\n    y2 R1 1\n"
         "RHS\n    RHS R0 1 R1 1\nBOUNDS\n BV BOUND y0 1\n BV BOUND y1 1\n BV BOUND y2 1\n"
         "ENDATA\n",
         two, {1, 1}, nullptr},
        {"coin.lp",
         "\\Problem name: \n\nMinimize\nobj: - y0 - y1 - y2\nSubject To\nR0:  y0 + y2 <= 1\n"
         "R1:  y1 + y2 <= 1\nBounds\n 0 <= y0 <= 1\n 0 <= y1 <= 1\n 0 <= y2 <= 1\nIntegers\n"
         "y0 y1 y2 \nEnd\n",
         two, {1, 1}, nullptr},
        {"glpk-fixed.mps",
         "* Problem:    Unknown\nNAME\nROWS\n N  R0000000\n L  R0\n L  R1\nCOLUMNS\n"
         "    M0000001  'MARKER'                 'INTORG'\n"
         "    y0        R0000000            -1   R0                   1\n"
         "    y1        R0000000            -1   R1                   1\n"
         "    y2        R0000000            -1   R0                   1\n"
         "    y2        R1                   1\n"
         "    M0000002  'MARKER'                 'INTEND'\n"
         "RHS\n    RHS1      R0                   1   R1                   1\nBOUNDS\n"
         " UP BND1      y0                   1\n UP BND1      y1                   1\n"
         " UP BND1      y2                   1\nENDATA\n",
         two, {1, 1}, nullptr},
        {"glpk-free.mps",
         "NAME\nROWS\n N R0000000\n L R0\n L R1\nCOLUMNS\n M0000001 'MARKER' 'INTORG'\n"
         " y0 R0000000 -1 R0 1\n y1 R0000000 -1 R1 1\n y2 R0000000 -1 R0 1\n y2 R1 1\n"
         " M0000002 'MARKER' 'INTEND'\nRHS\n RHS1 R0 1 R1 1\nBOUNDS\n UP BND1 y0 1\n"
         " UP BND1 y1 1\n UP BND1 y2 1\nENDATA\n",
         two, {1, 1}, nullptr},
        {"glpk.lp",
         "\\* Problem: Unknown *\\\n\nMinimize\n obj: - y0 - y1 - y2\n\nSubject To\n"
         " R0: + y0 + y2 <= 1\n R1: + y1 + y2 <= 1\n\nBounds\n 0 <= y0 <= 1\n 0 <= y1 <= 1\n"
         " 0 <= y2 <= 1\n\nGenerals\n y0\n y1\n y2\n\nEnd\n",
         two, {1, 1}, nullptr},
        // LP: bounds that change nothing, Binary/Binaries and General(s).
        {"redundant.lp",
         LP_HEAD " R0: y0 + y2 <= 2\n R1: y1 + y2 <= 1\nBounds\n y0 <= 2\n y1 <= 1\nBinary\n y2\n"
         "General\n y0\nEnd\n",
         two, {2, 1}, nullptr},
        {"cuts.lp", LP_HEAD " R0: y0 + y2 <= 2\n R1: y1 + y2 <= 1\nBinaries\n y0\nEnd\n", {}, {},
         "column y0 has the upper bound 1 (bounds 0..infinity)" NOT_PACKING},
        // A constant on the left of a row: GLPK refuses it, CoinLpIO misreads it.
        {"left.lp", LP_HEAD " R0: y0 + 2 + y2 <= 4\n R1: y1 + y2 <= 1\nEnd\n", {}, {},
         "line 4: a constant on the left of row R0 (only its right part may be a number)"},
        // A problem without rows, as glpsol writes it.
        {"empty.lp", "\\* Problem: cal *\\\n\n\\* WARNING: PROBLEM HAS NO ROWS/COLUMNS *\\\n\nEnd\n",
         {}, {}, "it has no rows" NOT_PACKING},
    };
    ScopedWorkDir workDir;
    for (const AsPeersRead& c : cases) {
        WriteBytes(c.name, c.text);
        OVMathModel model;
        std::string problem;
        const bool read = orvanta_formats::ReadStandardFormat(c.name, model, problem);
        if (c.refused != nullptr) {
            EXPECT_FALSE(read) << c.name;
            EXPECT_EQ(c.refused, problem) << c.name;
            continue;
        }
        ASSERT_TRUE(read) << c.name << ": " << problem;
        OVMathModel expected;
        test_models::Fill(expected, c.rows, c.rightParts);
        ExpectSameModel(expected, model);
    }
}

// Guards the choice of reader that the program and the Python module share, and the line that
// follows the file's name: a standard format by its name (an .lp file unless it holds LP text),
// the library's LP text otherwise; the written format by the name, compressed for ".gz".
TEST(StandardFormats, ModelFilesAreReadAndWrittenAsTheProgramTakesThem) {
    ScopedWorkDir workDir;
    OVMathModel example;
    test_models::FillWorkedExample(example);
    struct Named {
        const char* name;
        std::string text;
        const char* problem;  // nullptr: read as the worked example
    };
    const Named cases[] = {
        {"text.LP", test_files::kWorkedExample, nullptr},
        {"text.lp", test_files::kWorkedExample, nullptr},
        {"other.lp", Written(example, StandardFormat::Lp, true), nullptr},
        {"model.mps", Written(example, StandardFormat::Mps, false), nullptr},
        {"bad.mps", "NAME\nROWS\n N OBJ\nCOLUMNS\n x Q 1\nENDATA\n", ": line 5: unknown row Q"},
        {"bad.LP", "hello\n", ":1:1: expected \"# LP Problem\""},
        {"bad.lp", "hello\n", ": line 1: expected Maximize or Minimize, not hello"},
        {"absent.mps", "", ": cannot be opened: No such file or directory"},
    };
    for (const Named& c : cases) {
        if (!c.text.empty()) WriteBytes(c.name, c.text);
        OVMathModel model;
        std::string problem;
        const bool read = orvanta_formats::ReadModelFile(c.name, model, problem);
        EXPECT_EQ(c.problem == nullptr, read) << c.name << problem;
        if (c.problem != nullptr) {
            EXPECT_EQ(c.problem, problem) << c.name;
            continue;
        }
        ExpectSameModel(example, model);
    }
    EXPECT_TRUE(orvanta_formats::IsStandardInput("m.lp.gz"));
    EXPECT_FALSE(orvanta_formats::IsStandardInput("text.lp"));
    for (const char* name : {"w.mps", "w.lp", "w.mps.gz", "w.lp.gz"}) {
        const bool compressed = orvanta_formats::IsCompressedName(name);
        if (compressed && !orvanta_formats::CanCompress()) continue;
        std::string bytes;
        ASSERT_TRUE(orvanta_formats::WriteStandard(
            name, orvanta_formats::NamedFormat(name), example, true,
            [&bytes](const char* data, std::size_t size) {
                bytes.append(data, size);
                return true;
            }))
            << name;
        EXPECT_EQ(compressed, bytes.compare(0, 2, "\x1f\x8b") == 0) << name;
        WriteBytes(name, bytes);
        OVMathModel back;
        std::string problem;
        ASSERT_TRUE(orvanta_formats::ReadModelFile(name, back, problem)) << name << problem;
        ExpectSameModel(example, back);
    }
}

// The outcome of a text that must not crash: refused with a text, or read.
void ExpectCleanOutcome(const std::string& text, StandardFormat format, const std::string& what) {
    OVMathModel model;
    std::string problem;
    if (ReadText(text, format, model, problem)) {
        EXPECT_GE(model.GetNbOfRows(), 1) << what;
    } else {
        EXPECT_FALSE(problem.empty()) << what;
        EXPECT_LE(problem.size(), 400u) << what << ": " << problem;
        EXPECT_EQ(0, model.GetNbOfRows()) << what;
    }
}

struct Broken {
    const char* what;
    StandardFormat format;
    std::string text;
    // Empty: read; otherwise the problem.
    std::string expected;
};

// Guards against the crashes that the engine's readers had on plausible mistakes (a segfault on an
// LP without End, an abort on a lone backslash, overruns on cut and fuzzed files): each is refused
// with its line, or read; a cut file is never taken for a smaller problem.
TEST(StandardFormats, BrokenInputsAreRefusedOrReadCleanly) {
    const std::string longLine(5u << 20, 'x');
    const std::string longComment = "\\" + std::string(5u << 20, ' ');
    const Broken cases[] = {
        {"no End", StandardFormat::Lp, "Maximize\n obj: x + y\nSubject To\n c1: x + y <= 2\n",
         "line 4: the file ends without End"},
        {"one backslash", StandardFormat::Lp, "\\",
         "line 1: expected Maximize or Minimize, not the end of the file"},
        {"NUL", StandardFormat::Lp, std::string("Maximize\n obj: y0\0 + y1\nEnd\n", 26),
         "line 2: a NUL byte (this is not a text file)"},
        {"NUL", StandardFormat::Mps, std::string("NAME\0\n", 6),
         "line 1: a NUL byte (this is not a text file)"},
        {"CRLF", StandardFormat::Lp,
         test_files::WithCrLf(LP_HEAD " R0: y0 + y2 <= 2\n R1: y1 + y2 <= 1\nEnd\n"), ""},
        {"CRLF", StandardFormat::Mps,
         test_files::WithCrLf(MPS_HEAD
                              "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 1\n"
                              "    y2 OBJ -1 R0 1\n    y2 R1 1\nRHS\n    RHS R0 2 R1 1\nENDATA\n"),
         ""},
        {"5 MB name", StandardFormat::Lp, "Maximize\n obj: " + longLine + "\nEnd\n",
         "line 2: a name longer than 255 characters"},
        {"5 MB name", StandardFormat::Mps, "NAME\nROWS\n N " + longLine + "\nENDATA\n",
         "line 3: a name longer than 255 characters"},
        {"5 MB comment", StandardFormat::Lp,
         "Maximize\n obj: y0 + y1 + y2" + longComment +
             "\nSubject To\n R0: y0 + y2 <= 2\n"
             " R1: y1 + y2 <= 1\nEnd\n",
         ""},
        {"past int", StandardFormat::Lp, LP_HEAD " R0: y0 + y1 + y2 <= 99999999999999999999\nEnd\n",
         "row R0 has a right part of 1e+20 (a whole number 0..2147483647)" NOT_PACKING},
        {"past double", StandardFormat::Lp, LP_HEAD " R0: y0 + y1 + y2 <= 1e400\nEnd\n",
         "line 4: the number 1e400 is out of range"},
        {"past double", StandardFormat::Mps, MPS_HEAD "    y0 OBJ -1e999 R0 1\nENDATA\n",
         "line 7: the number -1e999 is out of range"},
        {"nan", StandardFormat::Mps, MPS_HEAD "    y0 OBJ nan R0 1\nENDATA\n",
         "line 7: expected a number, not nan"},
        {"past int", StandardFormat::Mps,
         MPS_HEAD "    y0 OBJ -1 R0 1\n    y1 OBJ -1 R1 1\n    y2 OBJ -1 R0 1\n    y2 R1 1\nRHS\n"
                  "    RHS R0 4294967296\nENDATA\n",
         "row R0 has a right part of 4294967296 (a whole number 0..2147483647)" NOT_PACKING},
    };
    for (const Broken& c : cases) {
        OVMathModel model;
        std::string problem;
        const bool read = ReadText(c.text, c.format, model, problem);
        EXPECT_EQ(c.expected.empty(), read) << c.what << ": " << problem;
        EXPECT_EQ(c.expected, problem) << c.what;
        if (read) {
            OVMathModel expected;
            test_models::FillWorkedExample(expected);
            ExpectSameModel(expected, model);
        }
    }
    // Every prefix of a valid file: never read before its last line is complete.
    OVMathModel example;
    test_models::FillWorkedExample(example);
    for (const StandardFormat format : {StandardFormat::Mps, StandardFormat::Lp}) {
        const std::string text = Written(example, format, true);
        // The prefixes that hold the last keyword whole, ENDATA or End.
        const std::size_t whole = text.size() - 1;
        for (std::size_t size = 0; size < text.size(); ++size) {
            OVMathModel model;
            std::string problem;
            EXPECT_EQ(size >= whole, ReadText(text.substr(0, size), format, model, problem))
                << size << ": " << problem;
            ExpectCleanOutcome(text.substr(0, size), format, "prefix " + std::to_string(size));
        }
    }
}

// Guards the limits that keep a reader's memory bounded: it stops at the 5001st row or column as
// soon as it is declared, at a line of more than 16 MiB (a compressed file of blanks), and after
// 2 GiB of text (lines that are read and dropped, as comments are).
TEST(StandardFormats, ReadersStopAtTheirLimits) {
    std::string rows = "NAME\nROWS\n N OBJ\n";
    for (int i = 0; i <= 5000; ++i) rows += " L R" + std::to_string(i) + "\n";
    OVMathModel model;
    std::string problem;
    EXPECT_FALSE(ReadText(rows + "ENDATA\n", StandardFormat::Mps, model, problem));
    EXPECT_EQ("it has more than 5000 rows" NOT_PACKING, problem);
    std::string columns = "Maximize\n obj:";
    for (int j = 0; j <= 5000; ++j) columns += " + y" + std::to_string(j);
    EXPECT_FALSE(ReadText(columns + "\nEnd\n", StandardFormat::Lp, model, problem));
    EXPECT_EQ("it has more than 5000 columns" NOT_PACKING, problem);
#ifdef ORVANTA_FORMATS_HAVE_ZLIB
    ScopedWorkDir workDir;
    WriteCompressed("bomb.mps.gz", std::string(1u << 20, ' '), 17);
    EXPECT_LT(fs::file_size("bomb.mps.gz"), 1u << 16);
    EXPECT_FALSE(orvanta_formats::ReadStandardFormat("bomb.mps.gz", model, problem));
    EXPECT_EQ("line 1: a line longer than 16 MiB", problem);
#endif
    // Comment lines without end, read with a cap of 8 MiB instead of 2 GiB.
    const std::string line = "* a comment\n";
    std::size_t offset = 0;
    orvanta_formats::TextLines endless(
        [&line, &offset](char* data, std::size_t size, std::string&) -> long long {
            for (std::size_t k = 0; k < size; ++k, offset = (offset + 1) % line.size())
                data[k] = line[offset];
            return static_cast<long long>(size);
        },
        std::uint64_t{8} << 20);
    std::string_view read;
    int count = 0;
    while (endless.Next(read)) ++count;
    EXPECT_EQ("it is longer than 8388608 bytes", endless.Problem());
    EXPECT_GE(count, 600000);
}

}  // namespace

#endif
