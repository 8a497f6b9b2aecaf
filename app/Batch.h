// A run of orvanta-solve over its inputs: the jobs on --jobs threads, their results printed in
// input order (standard output, standard error and the CSV alike), and on a terminal a line that
// shows how far a batch has come.
#ifndef ORVANTA_APP_BATCH_H
#define ORVANTA_APP_BATCH_H

#include <atomic>
#include <vector>

#include "CommandLine.h"
#include "Inputs.h"
#include "Manifests.h"
#include "Resume.h"
#include "Sinks.h"

namespace orvanta_app {

// No input on the command line: the test model (inputs given but none left to solve: nothing is
// solved). stop is set (to a signal's number) to end the run early: solves that run stop with
// their best solution, inputs not yet begun are left out. earlier, with --resume: the CSV file
// grows after the part of it that is kept. manifests: the parameters the CSV lines take on; facts:
// the run record beside a CSV file. Returns the exit status.
int RunBatch(const Options& options, const std::vector<Input>& inputs,
             const std::atomic<int>& stop, const EarlierCsv* earlier = nullptr,
             const Manifests* manifests = nullptr, const RunFacts* facts = nullptr);

}  // namespace orvanta_app

#endif
