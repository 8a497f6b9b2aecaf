// The outputs of orvanta-solve, each a sink: the LP text file of --write, the exports, the
// console's text, the CSV (a file or standard output), the JSON lines and the solution files.
// An output format is one sink here and one option in CommandLine.cpp.
#ifndef ORVANTA_APP_SINKS_H
#define ORVANTA_APP_SINKS_H

#include <memory>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "Job.h"
#include "Resume.h"
#include "orvanta/OVMathModel.h"

namespace orvanta_app {

// What the sinks have for the batch to print, and whether one of them failed.
struct Printed {
    std::string out;  // standard output
    std::string err;  // standard error
    int exitCode = kSuccess;
};

// An output, told at each of three moments what it needs: on an input's job thread the model
// once read and each variant once solved (the files of one input, written at once whatever the
// order of the others: a killed batch keeps them), and on the batch's thread, in input order,
// each input's whole result (the streams and the files that grow line by line). The job-thread
// calls are const: several jobs make them at once.
class Sink {
public:
    virtual ~Sink() = default;
    // false, with the line appended to err, stops the input before any solve.
    virtual bool Model(OVMathModel&, std::string&) const { return true; }
    // false, with the line appended to err, when this output could not be written.
    virtual bool Solved(const VariantOutput&, std::string&) const { return true; }
    // Before the first input (a header).
    virtual void Begin(Printed&) {}
    // One input's result, in input order.
    virtual void Take(const JobResult&, Printed&) {}
    // After the last input: says what could not be written.
    virtual void End(Printed&) {}
};

// The sinks that the options ask for, in the order they print; false, with problem set (one
// line), when one cannot be opened. earlier, with --resume: the CSV grows after what it keeps.
bool OpenSinks(const Options& options, const EarlierCsv* earlier,
               std::vector<std::unique_ptr<Sink>>& sinks, std::string& problem);

// A record as one JSON object on one line (with its line end): the CSV's columns as its keys,
// null for an empty field.
std::string JsonLine(const orvanta_results::SolveRecord& record);

}  // namespace orvanta_app

#endif
