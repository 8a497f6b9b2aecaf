// What only the Windows build shows: the LP text file's Windows form, and exceptions that cross the
// boundary between orvanta.dll and its host.
#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <new>
#include <string>

#include "ScopedWorkDir.h"
#include "TestModels.h"
#include "orvanta/OVFloatSolution.h"
#include "orvanta/OVIntSolution.h"
#include "orvanta/OVMathModel.h"

namespace {

// The host names the file with the backslash, as a Windows host does, and reads its raw bytes:
// guards against a writer that opens the file in binary mode (bare LF) or builds a name that the
// host's path does not reach.
TEST(WindowsLpFile, IsReachedByTheBackslashPathAndEndsLinesWithCrLf) {
    ScopedWorkDir workDir;
    std::filesystem::create_directory("output");
    OVMathModel model;
    test_models::FillWorkedExample(model);

    model.WriteOutput(5, 7);

    std::ifstream in("output\\WSN_05_007.LP", std::ios::in | std::ios::binary);
    ASSERT_TRUE(in.is_open());
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes,
              "# LP Problem\r\n"
              "#==============================\r\n"
              "# Series 5\r\n"
              "# Experiment 7\r\n"
              "#==============================\r\n"
              "\r\n"
              "#!ROWS 2\r\n"
              "#!COLUMNS 3\r\n"
              "\r\n"
              "#!OBJECTIVE \r\n"
              "y0 + y1 + y2 -> max;\r\n"
              "\r\n"
              "#!CONSTRAINTS 2\r\n"
              "y0 + y2 <= 2;\r\n"
              "y1 + y2 <= 1;\r\n"
              "\r\n");
}

// Whether the address space left to the process is too small for a block of this size. The
// allocation test only runs then: otherwise the block might be granted and zero-filled for real.
bool CannotReserve(std::size_t bytes) {
    void* block = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
    if (block == nullptr) return true;
    VirtualFree(block, 0, MEM_RELEASE);
    return false;
}

// Sizes a vector of two values to INT_MAX values inside the DLL: true when that throws
// std::bad_alloc and the vector still holds its two values.
template <typename Vector, typename Value>
bool FailsAndKeepsTheVector(Value kept) {
    Vector solution;
    solution.SetNbOfValues(2);
    solution.SetValue(1, kept);
    try {
        solution.SetNbOfValues(INT_MAX);
    } catch (const std::bad_alloc&) {
        return solution.m_nNbOfValues == 2 && solution.m_pValues[1] == kept;
    }
    return false;
}

// std::bad_alloc raised by an allocation inside the DLL (with its own copy of the C++ runtime) must
// unwind out of the DLL and be caught by the host as std::bad_alloc, not end the process through
// std::terminate, and the vector must keep what it held. tests/windows runs this test with the
// address space limited below the request; in the plain run it skips itself.
TEST(WindowsDllBoundary, AllocationFailureInsideTheDllReachesTheHost) {
    struct Case {
        const char* member;
        std::size_t bytes;
        std::function<bool()> failsAndKeepsTheVector;
    };
    const std::size_t most = static_cast<std::size_t>(INT_MAX);
    const Case cases[] = {
        {"OVFloatSolution::SetNbOfValues(INT_MAX)", sizeof(double) * most,
         [] { return FailsAndKeepsTheVector<OVFloatSolution>(1.5); }},
        {"OVIntSolution::SetNbOfValues(INT_MAX)", sizeof(int) * most,
         [] { return FailsAndKeepsTheVector<OVIntSolution>(7); }},
    };
    for (const Case& c : cases) {
        if (!CannotReserve(c.bytes)) GTEST_SKIP() << "the address space holds " << c.bytes;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        EXPECT_TRUE(c.failsAndKeepsTheVector());
    }
}

}  // namespace
