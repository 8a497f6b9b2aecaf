// Faults inside OVMathModel::WriteOutput: an allocation that fails, a file that outgrows the
// process's file size limit. Either way the member reports one line, leaves an older file of that
// name as it was and no temporary file behind, closes what it opened and frees what it took.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "CaptureOutput.h"
#include "FailingAllocator.h"
#include "ScopedWorkDir.h"
#include "TestFiles.h"
#include "TestModels.h"
#include "orvanta/OVMathModel.h"

namespace {

namespace fs = std::filesystem;
using test_files::ReadBytes;

const std::string kOlderFile = "an older file of that name\n";

// The process's open file descriptors: a writer that left its file open would add one.
int OpenDescriptors() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir) != nullptr) ++count;
        closedir(dir);
    }
    return count;
}

std::set<std::string> OutputFolderNames() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("output"))
        names.insert(entry.path().filename().string());
    return names;
}

}  // namespace

// Every allocation of the call fails in turn, with and without an older file: the failure ends in
// the member with its line, and the folder holds what it held before.
TEST(AllocationFailure, WriteOutputReportsAndKeepsTheOlderFile) {
    ScopedWorkDir workDir;
    fs::create_directory("output");
    const fs::path file = fs::path("output") / "WSN_05_007.LP";
    OVMathModel model;
    test_models::FillWorkedExample(model);

    for (const bool older : {true, false}) {
        SCOPED_TRACE(older ? "with an older file" : "without an older file");
        long injected = 0;
        for (long k = 0;; ++k) {
            SCOPED_TRACE(k);
            fs::remove(file);
            if (older) test_files::WriteBytes(file, kOlderFile);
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
                EXPECT_EQ(ReadBytes(file), test_files::kWorkedExample);
                EXPECT_EQ(OutputFolderNames(), std::set<std::string>{"WSN_05_007.LP"});
                break;
            }
            ++injected;
            EXPECT_EQ(output.Stderr(),
                      "OVMathModel::WriteOutput(): Exception caught: std::bad_alloc\n");
            if (older) {
                EXPECT_EQ(ReadBytes(file), kOlderFile);
                EXPECT_EQ(OutputFolderNames(), std::set<std::string>{"WSN_05_007.LP"});
            } else {
                EXPECT_TRUE(fs::is_empty("output"));
            }
        }
        // The name, the column terms and the line buffer are allocated at least.
        EXPECT_GE(injected, 3);
    }
}

// A full disk, as a file size limit below the size of the test model's file (23,316 bytes) with
// SIGXFSZ ignored, in a child process so that the limit holds for that process alone. Guards
// against a write error dropped in silence, which left a truncated file in place of the older one.
TEST(WriteFailure, FileSizeLimitKeepsTheOlderFileAndReportsOneLine) {
    ScopedWorkDir workDir;
    fs::create_directory("output");
    const fs::path file = fs::path("output") / "WSN_00_000.LP";
    test_files::WriteBytes(file, kOlderFile);
    OVMathModel model;
    model.SetTestData();

    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int err = open("stderr.txt", O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit limit{16384, 16384};
        if (err < 0 || dup2(err, STDERR_FILENO) < 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR ||
            setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(3);
        model.WriteOutput(0, 0);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadBytes("stderr.txt"),
              "OVMathModel::WriteOutput(): cannot write output/WSN_00_000.LP: File too large\n");
    EXPECT_EQ(ReadBytes(file), kOlderFile);
    EXPECT_EQ(OutputFolderNames(), std::set<std::string>{"WSN_00_000.LP"});
}
