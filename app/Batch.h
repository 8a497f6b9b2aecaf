// A run of orvanta-solve over its inputs: the jobs on --jobs threads, their results printed in
// input order (standard output, standard error and the CSV alike), and on a terminal a line that
// shows how far a batch has come.
#ifndef ORVANTA_APP_BATCH_H
#define ORVANTA_APP_BATCH_H

#include <atomic>
#include <vector>

#include "CommandLine.h"
#include "Inputs.h"

namespace orvanta_app {

// inputs empty: the test model. stop is set (to a signal's number) to end the run early: solves
// that run stop with their best solution, inputs not yet begun are left out. Returns the exit
// status.
int RunBatch(const Options& options, const std::vector<Input>& inputs,
             const std::atomic<int>& stop);

}  // namespace orvanta_app

#endif
