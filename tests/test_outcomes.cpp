// The status table and the CSV schema that the solver, orvanta-solve and the Python module share,
// and the calls that hand a solve's failure line back instead of printing it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "CaptureOutput.h"
#include "CsvSchema.h"
#include "CsvText.h"
#include "Outcomes.h"
#include "TestModels.h"
#include "orvanta/OVSolveResult.h"
#include "orvanta/Orvanta.h"

namespace {

using orvanta_results::SolveStatus;
using orvanta_results::StopReason;

TEST(StatusTable, EveryStatusHasItsOutcomeAndSentence) {
    struct Case {
        SolveStatus status;
        OVSolveOutcome outcome;
        const char* sentence;
    };
    const Case cases[] = {
        {SolveStatus::kUnknown, OVSolveFailed, "with an unknown status"},
        {SolveStatus::kOptimal, OVSolveOptimal, "optimal"},
        {SolveStatus::kInfeasible, OVSolveInfeasible, "infeasible"},
        {SolveStatus::kUnbounded, OVSolveUnbounded, "unbounded"},
        {SolveStatus::kLimitReached, OVSolveFailed, "on a limit"},
        {SolveStatus::kInterrupted, OVSolveStopped, "interrupted"},
        {SolveStatus::kFailed, OVSolveFailed, "in an engine failure"},
        {SolveStatus::kTimeLimit, OVSolveTimeLimit, "on the time limit"},
        {SolveStatus::kGapReached, OVSolveGapReached, "within the gap"},
        {SolveStatus::kNodeLimit, OVSolveNodeLimit, "on the node limit"},
        // A value no engine gives reads as the unknown end.
        {static_cast<SolveStatus>(77), OVSolveFailed, "with an unknown status"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.outcome, orvanta_results::OutcomeOf(c.status)) << c.sentence;
        EXPECT_STREQ(c.sentence, orvanta_results::StatusName(c.status));
    }
}

TEST(StatusTable, EveryStopReasonHasItsStatus) {
    struct Case {
        StopReason reason;
        bool secondsLimit;
        SolveStatus status;
    };
    const Case cases[] = {
        {StopReason::kTimeLimit, false, SolveStatus::kTimeLimit},
        {StopReason::kGap, true, SolveStatus::kGapReached},
        {StopReason::kCallback, true, SolveStatus::kInterrupted},
        {StopReason::kNone, true, SolveStatus::kTimeLimit},
        {StopReason::kNone, false, SolveStatus::kLimitReached},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.status, orvanta_results::StoppedStatus(c.reason, c.secondsLimit))
            << static_cast<int>(c.reason);
}

TEST(StatusTable, EveryOutcomeHasOneWord) {
    const char* const words[] = {"failed",     "optimal",    "gap",       "time_limit", "interrupted",
                                 "infeasible", "unbounded",  "failed",    "node_limit"};
    for (int code = 0; code < 9; ++code)
        EXPECT_STREQ(words[code], orvanta_results::StatusWord(static_cast<OVSolveOutcome>(code)));
    EXPECT_STREQ("failed", orvanta_results::StatusWord(static_cast<OVSolveOutcome>(-1)));
    EXPECT_STREQ("failed", orvanta_results::StatusWord(static_cast<OVSolveOutcome>(9)));
    EXPECT_TRUE(orvanta_results::IsStatusWord("node_limit"));
    EXPECT_FALSE(orvanta_results::IsStatusWord("stopped"));
}

// Lays a record out as the CSV's text, to compare with the header of the files already stored.
struct Texts {
    std::vector<std::string> fields;
    void Text(std::size_t, const std::string& text) { fields.push_back(text); }
    void Whole(std::size_t, long long value) { fields.push_back(std::to_string(value)); }
    void Real(std::size_t, double value) { fields.push_back("r" + std::to_string(value)); }
    void Empty(std::size_t) { fields.push_back("-"); }
};

TEST(CsvSchema, KeepsTheStoredColumnsAndTheirValues) {
    EXPECT_EQ(csv_text::kCsvHeader, orvanta_results::CsvHeader());
    orvanta_results::SolveRecord record;
    record.hasFile = true;
    record.file = "a.LP";
    record.rows = 2;
    record.columns = 3;
    record.ones = 4;
    record.solved = true;
    record.objective = 7;
    record.outcome = OVSolveGapReached;
    record.bound = 8;
    record.gap = 0.125;
    record.seconds = 0.5;
    record.nodes = 12;
    record.threads = 2;
    record.nodeLimit = 100;
    record.version = "1.1.0";
    Texts texts;
    orvanta_results::EachField(record, texts);
    const std::vector<std::string> expected = {
        "a.LP", "int", "2", "3", "4", "7", "gap", "r8.000000", "r0.125000", "r0.500000", "12", "2",
        "-", "100", "-", "1.1.0"};
    EXPECT_EQ(expected, texts.fields);
    // Nothing proven, nothing delivered, the nodes not told: empty fields.
    record.hasFile = false;
    record.integer = false;
    record.solved = false;
    record.bound = HUGE_VAL;
    record.gap = HUGE_VAL;
    record.nodes = -1;
    texts.fields.clear();
    orvanta_results::EachField(record, texts);
    EXPECT_EQ("-", texts.fields[orvanta_results::kFile]);
    EXPECT_EQ("float", texts.fields[orvanta_results::kVariant]);
    EXPECT_EQ("-", texts.fields[orvanta_results::kObjective]);
    EXPECT_EQ("-", texts.fields[orvanta_results::kBound]);
    EXPECT_EQ("-", texts.fields[orvanta_results::kGap]);
    EXPECT_EQ("-", texts.fields[orvanta_results::kNodes]);
}

TEST(CsvSchema, QuotesAndSplitsAFieldBackWhole) {
    const std::string name = "a,b \"c\"\nd.LP";
    std::vector<std::string> fields;
    ASSERT_TRUE(orvanta_results::SplitCsvLine(orvanta_results::CsvField(name) + ",int", fields));
    EXPECT_EQ((std::vector<std::string>{name, "int"}), fields);
    EXPECT_FALSE(orvanta_results::SplitCsvLine("\"a,int", fields));
}

// The failure line comes back in the record and nothing is printed; the frozen members still
// print it.
TEST(SolveResult, HandsTheFailureLineBackWithoutPrinting) {
    OVMathModel model;  // column 1 has no 1: the continuous variant is unbounded
    test_models::Fill(model, {"10"}, {3});
    OVFloatSolution floats;
    OVSolveResult result;
    OVSolveOptions options;
    options.m_dTimeLimit = 30;
    {
        CaptureOutput output;
        OVSolveFloat(model, floats, options, result);
        EXPECT_EQ("", output.Stderr());
    }
    EXPECT_EQ(OVSolveUnbounded, result.m_report.m_eOutcome);
    EXPECT_EQ(OVSolveVariantFloat, result.m_eVariant);
    EXPECT_EQ(30.0, result.m_dTimeLimit);
    EXPECT_EQ(0, std::string(result.m_sMessage).rfind("Concert exception caught: ", 0));
    EXPECT_EQ(std::string::npos, std::string(result.m_sMessage).find('\n'));
    {
        CaptureOutput output;
        OVSolveReport report;
        Orvanta().CalcFloatSolution(model, floats, options, report);
        EXPECT_EQ(std::string(result.m_sMessage) + "\n", output.Stderr());
    }
    // A solve that works leaves the message empty, even in a record used before.
    OVIntSolution ints;
    OVSolveLimits limits;
    limits.m_nNodeLimit = 50;
    options.m_nThreads = 2;
    OVSolveInt(model, ints, options, limits, result);
    EXPECT_EQ(OVSolveOptimal, result.m_report.m_eOutcome);
    EXPECT_EQ(OVSolveVariantInt, result.m_eVariant);
    EXPECT_EQ(2, result.m_nThreads);
    EXPECT_EQ(50, result.m_nNodeLimit);
    EXPECT_STREQ("", result.m_sMessage);
    // Limits of a size this library does not know: refused, the line in the record.
    limits.m_nSize = 3;
    {
        CaptureOutput output;
        OVSolveInt(model, ints, options, limits, result);
        EXPECT_EQ("", output.Stderr());
    }
    EXPECT_EQ(OVSolveNotRun, result.m_report.m_eOutcome);
    EXPECT_NE(std::string::npos, std::string(result.m_sMessage).find("m_nSize 3"));
}

// A record from another header than the library's is left as it is: its fields may lie
// elsewhere, or past the host's object.
TEST(SolveResult, LeavesARecordOfAnotherSizeAlone) {
    OVMathModel model;
    test_models::Fill(model, {"10"}, {3});
    for (const unsigned size : {0u, 4u, static_cast<unsigned>(sizeof(OVSolveResult)) + 8}) {
        OVSolveResult result;
        result.m_nSize = size;
        OVIntSolution ints;
        OVSolveInt(model, ints, OVSolveOptions(), OVSolveLimits(), result);
        OVFloatSolution floats;
        OVSolveFloat(model, floats, OVSolveOptions(), result);
        EXPECT_EQ(OVSolveNotRun, result.m_report.m_eOutcome) << size;
        EXPECT_EQ(0, ints.m_nNbOfValues) << size;
        EXPECT_EQ(0, floats.m_nNbOfValues) << size;
    }
}

}  // namespace
