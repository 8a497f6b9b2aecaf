// A fault of the device under the LP text writer: every write refused. No exception leaves
// WriteOutput, the file is closed and the model is untouched.
#include <dirent.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "CaptureOutput.h"
#include "ScopedWorkDir.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;

// The worked example of the LP text format: 2 rows, 3 columns.
void FillExample(OVMathModel& model) {
    model.SetNbOfRows(2);
    model.SetNbOfColumns(3);
    model.SetMatrixValue(0, 0, 1);
    model.SetMatrixValue(0, 2, 1);
    model.SetMatrixValue(1, 1, 1);
    model.SetMatrixValue(1, 2, 1);
    model.SetRightPartValue(0, 2);
    model.SetRightPartValue(1, 1);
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

void ExpectExampleUntouched(OVMathModel& model) {
    EXPECT_EQ(model.GetNbOfRows(), 2);
    EXPECT_EQ(model.GetNbOfColumns(), 3);
    EXPECT_EQ(model.GetMatrixValue(0, 2), 1);
    EXPECT_EQ(model.GetMatrixValue(1, 0), 0);
    EXPECT_EQ(model.GetRightPartValue(1), 1);
}

}  // namespace

// A file whose every write fails (a full device) is no exception: the writer drops the rest of
// the lines as a failed stream does, prints nothing, closes the file and returns.
TEST(WriteFailure, FullDeviceIsSilentAndClosesTheFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ScopedWorkDir workDir;
    fs::create_directory("output");
    fs::create_symlink("/dev/full", fs::path("output") / "WSN_05_007.LP");
    OVMathModel model;
    FillExample(model);
    const int descriptors = OpenDescriptors();
    CaptureOutput capture;
    EXPECT_NO_THROW(model.WriteOutput(5, 7));
    capture.Finish();
    EXPECT_EQ(capture.Stdout(), "");
    EXPECT_EQ(capture.Stderr(), "");
    EXPECT_EQ(OpenDescriptors(), descriptors);
    ExpectExampleUntouched(model);
}
