// One node count: what the progress callback is told, what the report says and what the node
// limit bounds are the same count of the whole solve's search nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Instances.h"
#include "orvanta/Orvanta.h"

namespace {

struct Told {
    std::vector<long long> nodes;
};

int Remember(const OVSolveProgress* progress, void* hostData) {
    static_cast<Told*>(hostData)->nodes.push_back(progress->m_nNodes);
    return 0;
}

// Guards against two meanings of "nodes" merged by their maximum (one engine search's own count
// beside the rounds' total): the callback's count never decreases and ends on the report's, at
// every thread count.
TEST(NodeCount, CallbackAndReportCountTheSameNodes) {
    OVMathModel model;  // decided in about three hundred nodes, over several rounds
    bench::MakeSensorNetwork(model, 600, 600, 18307429145801125218ULL);
    for (const int threads : {1, 2, 4}) {
        OVSolveOptions options;
        Told told;
        options.m_nThreads = threads;
        options.m_pProgress = Remember;
        options.m_pHostData = &told;
        options.m_nProgressInterval = 0;
        OVIntSolution solution;
        OVSolveReport report;
        Orvanta().CalcIntSolution(model, solution, options, report);
        ASSERT_FALSE(told.nodes.empty()) << threads;
        EXPECT_TRUE(std::is_sorted(told.nodes.begin(), told.nodes.end())) << threads;
        EXPECT_EQ(report.m_nNodes, told.nodes.back()) << threads;
        EXPECT_EQ(report.m_nNodes, *std::max_element(told.nodes.begin(), told.nodes.end()))
            << threads;
        EXPECT_GT(report.m_nNodes, 0) << threads;
    }
}

}  // namespace
