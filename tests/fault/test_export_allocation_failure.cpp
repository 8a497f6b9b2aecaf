// Faults inside OVMathModel::WriteOutput. An allocation failure must end in the member with its
// one line on the standard error stream, the file must already be closed holding whole lines
// written so far, and nothing may leak; a device that refuses every write is silent.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "CaptureOutput.h"
#include "FailingAllocator.h"
#include "ScopedWorkDir.h"
#include "orvanta/OVMathModel.h"

namespace {

std::string ReadText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The process's open file descriptors: a writer that left its file open would add one.
int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

}  // namespace

TEST(AllocationFailure, WriteOutputReportsAndKeepsWholeLines) {
    ScopedWorkDir workDir;
    std::filesystem::create_directory("output");
    const std::filesystem::path file = std::filesystem::path("output") / "WSN_05_007.LP";
    const std::string full =
        "# LP Problem\n#==============================\n# Series 5\n# Experiment 7\n"
        "#==============================\n\n#!ROWS 2\n#!COLUMNS 3\n\n#!OBJECTIVE \n"
        "y0 + y1 + y2 -> max;\n\n#!CONSTRAINTS 2\ny0 + y2 <= 2;\ny1 + y2 <= 1;\n\n";
    OVMathModel model;
    model.SetNbOfRows(2);
    model.SetNbOfColumns(3);
    const int cells[2][3] = {{1, 0, 1}, {0, 1, 1}};
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) model.SetMatrixValue(i, j, cells[i][j]);
    model.SetRightPartValue(0, 2);
    model.SetRightPartValue(1, 1);

    bool sawPartialFile = false;
    long injected = 0;
    for (long k = 0;; ++k) {
        SCOPED_TRACE(k);
        std::filesystem::remove(file);
        bool escaped = false;
        const int descriptors = OpenDescriptors();
        CaptureOutput output;
        const long before = fault::LiveBlocks();
        fault::FailAllocation(k);
        try {
            model.WriteOutput(5, 7);
        } catch (...) {
            escaped = true;
        }
        const bool failed = fault::FailureHappened();
        fault::FailAllocation(-1);
        const long after = fault::LiveBlocks();
        output.Finish();

        EXPECT_FALSE(escaped);
        EXPECT_EQ(after, before);
        EXPECT_EQ(OpenDescriptors(), descriptors);
        EXPECT_EQ(output.Stdout(), "");
        if (!failed) {
            EXPECT_EQ(output.Stderr(), "");
            EXPECT_EQ(ReadText(file), full);
            EXPECT_GT(k, 1);
            break;
        }
        ++injected;
        EXPECT_EQ(output.Stderr(),
                  "OVMathModel::WriteOutput(): Exception caught: std::bad_alloc\n");
        if (std::filesystem::exists(file)) {
            const std::string written = ReadText(file);
            EXPECT_EQ(full.compare(0, written.size(), written), 0) << written;
            if (!written.empty()) {
                EXPECT_EQ(written.back(), '\n');
                sawPartialFile = true;
            }
        }
    }
    // The header goes out before the model is read, so a failure in sizing the lines to the model
    // leaves a file with the header.
    EXPECT_TRUE(sawPartialFile);
    std::printf("WriteOutput: %ld allocation failures injected\n", injected);
    RecordProperty("injected", static_cast<int>(injected));
}


// A file whose every write fails (a full device) is no exception: the writer drops the rest of
// the lines as a failed stream does, prints nothing, closes the file and returns.
TEST(WriteFailure, FullDeviceIsSilentAndClosesTheFile) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ScopedWorkDir workDir;
    std::filesystem::create_directory("output");
    std::filesystem::create_symlink("/dev/full", std::filesystem::path("output") / "WSN_05_007.LP");
    OVMathModel model;
    model.SetNbOfRows(2);
    model.SetNbOfColumns(3);
    model.SetMatrixValue(0, 2, 1);
    const int descriptors = OpenDescriptors();
    CaptureOutput capture;
    EXPECT_NO_THROW(model.WriteOutput(5, 7));
    capture.Finish();
    EXPECT_EQ(capture.Stdout(), "");
    EXPECT_EQ(capture.Stderr(), "");
    EXPECT_EQ(OpenDescriptors(), descriptors);
    EXPECT_EQ(model.GetNbOfRows(), 2);
    EXPECT_EQ(model.GetMatrixValue(0, 2), 1);
}
