// Runs the orvanta-solve program as a user runs it, through the shell: what it prints, how it exits.
#ifndef ORVANTA_TESTS_SOLVEPROGRAM_H
#define ORVANTA_TESTS_SOLVEPROGRAM_H

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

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

// The whole text, or its beginning when the expected text ends in "...".
inline bool Matches(const std::string& expected, const std::string& actual) {
    const std::string dots = "...";
    if (expected.size() >= dots.size() && expected.compare(expected.size() - 3, 3, dots) == 0)
        return actual.compare(0, expected.size() - 3, expected, 0, expected.size() - 3) == 0;
    return expected == actual;
}

#endif
