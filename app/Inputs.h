// The inputs of a run: files as given, folders as their *.LP, *.lp and *.mps files sorted by name.
#ifndef ORVANTA_APP_INPUTS_H
#define ORVANTA_APP_INPUTS_H

#include <string>
#include <vector>

#include "CommandLine.h"

namespace orvanta_app {

struct Input {
    // As printed in "== FILE" and in the CSV: the argument, or the folder's path and the name.
    std::string path;
    // The name without its folder and format ending: the stem of its solution files.
    std::string name;
    // Variants that an earlier run's CSV already holds (--resume): they are not solved again.
    bool continuousDone = false;
    bool integerDone = false;
};

// On a fault (an empty folder, two inputs with the same solution file name when solutionNames is
// set), problem says what is wrong.
bool ListInputs(const std::vector<std::string>& arguments, bool solutionNames,
                std::vector<Input>& inputs, std::string& problem);

// The name of the LP text file of a series and an experiment: "WSN_05_007.LP".
std::string LpTextFileName(int series, int experiment);


// Refuses, before anything is read or written, an output that would destroy a model: an output file
// (CSV, export, solution file, the LP text file of --write) that is one of the inputs, a CSV that
// would replace a file holding a model, an export that would replace a model of another format, and
// two outputs of one name.
bool CheckOutputs(const Options& options, const std::vector<Input>& inputs, std::string& problem);

// The name of the solution files of path: "a/WSN_05_007.LP" gives "WSN_05_007".
std::string SolutionName(const std::string& path);

}  // namespace orvanta_app

#endif
