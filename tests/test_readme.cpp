// The README's console examples, replayed: every "```console" block runs in a fresh copy of
// examples/, command after command, with orvanta-solve and orvanta-generate on the PATH, and each
// command prints (stdout and stderr together) exactly the lines the README shows under it.
#if defined(ORVANTA_SOLVE_PATH) && defined(ORVANTA_GENERATE_PATH) && defined(ORVANTA_SOURCE_DIR) && \
    !defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ScopedWorkDir.h"
#include "TestFiles.h"

namespace {

namespace fs = std::filesystem;
using test_files::ReadBytes;
using test_files::WriteBytes;

struct Command {
    std::string line;      // after "$ "
    std::string expected;  // the lines below it
};

using Block = std::vector<Command>;

std::vector<Block> ConsoleBlocks(const std::string& readme) {
    std::vector<Block> blocks;
    std::istringstream in(readme);
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (!inside) {
            if (line == "```console") {
                inside = true;
                blocks.emplace_back();
            }
            continue;
        }
        if (line == "```") {
            inside = false;
        } else if (line.rfind("$ ", 0) == 0) {
            blocks.back().push_back({line.substr(2), ""});
        } else if (!blocks.back().empty()) {
            blocks.back().back().expected += line + "\n";
        } else {
            ADD_FAILURE() << "a console block that does not begin with a command: " << line;
        }
    }
    return blocks;
}

// Guards the README against drifting from the program: its examples are what a user sees.
TEST(Readme, ConsoleExamplesPrintWhatTheReadmeShows) {
    const fs::path source = ORVANTA_SOURCE_DIR;
    const std::vector<Block> blocks = ConsoleBlocks(ReadBytes(source / "README.md"));
    ASSERT_LE(3u, blocks.size());
    const std::string programFolders = fs::path(ORVANTA_SOLVE_PATH).parent_path().string() + ":" +
                                       fs::path(ORVANTA_GENERATE_PATH).parent_path().string();
    for (const Block& block : blocks) {
        ScopedWorkDir workDir;
        for (const auto& entry : fs::directory_iterator(source / "examples"))
            fs::copy_file(entry.path(), entry.path().filename());
        for (const Command& command : block) {
            WriteBytes("readme-command.sh", command.line + "\n");
            const std::string run =
                "PATH='" + programFolders +
                "':\"$PATH\" sh readme-command.sh >readme-output 2>&1 </dev/null";
            std::system(run.c_str());
            EXPECT_EQ(command.expected, ReadBytes("readme-output")) << "$ " << command.line;
            fs::remove("readme-command.sh");
            fs::remove("readme-output");
        }
    }
}

}  // namespace

#endif
