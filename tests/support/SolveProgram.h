// Runs the orvanta-solve program as a user runs it, through the shell: what it prints, how it exits.
#ifndef ORVANTA_TESTS_SOLVEPROGRAM_H
#define ORVANTA_TESTS_SOLVEPROGRAM_H

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

#include "TestFiles.h"

struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs the program in the current working directory with the arguments (shell words), after the
// shell commands of `setup`. Its standard output goes to stdoutPath, and is read back only when
// that is the default file.
inline Outcome RunSolve(const std::string& arguments, const std::string& stdoutPath = "solve.out",
                        const std::string& setup = "") {
    const std::string command = setup + "exec '" + ORVANTA_SOLVE_PATH + "' " + arguments + " >" +
                                stdoutPath + " 2>solve.err </dev/null";
    const int status = std::system(command.c_str());
    Outcome outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1,
                    stdoutPath == "solve.out" ? test_files::ReadBytes("solve.out") : std::string(),
                    test_files::ReadBytes("solve.err")};
    std::filesystem::remove("solve.out");
    std::filesystem::remove("solve.err");
    return outcome;
}

// Starts the program on the arguments with standard input from /dev/null and standard output and
// error in the two files; its process id, or -1.
inline pid_t StartSolve(std::vector<std::string> arguments, const char* outPath,
                        const char* errPath) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, outPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&files, 2, errPath, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    arguments.insert(arguments.begin(), ORVANTA_SOLVE_PATH);
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, ORVANTA_SOLVE_PATH, &files, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// The whole text, or its beginning when the expected text ends in "...".
inline bool Matches(const std::string& expected, const std::string& actual) {
    const std::string dots = "...";
    if (expected.size() >= dots.size() && expected.compare(expected.size() - 3, 3, dots) == 0)
        return actual.compare(0, expected.size() - 3, expected, 0, expected.size() - 3) == 0;
    return expected == actual;
}

#endif
