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
#include "Manifests.h"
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

// What the run record beside the CSV says of how the results were made.
struct RunFacts {
    std::string command;  // the command line, its words quoted for a POSIX shell where needed
    std::string date;     // when the run began, UTC: "2027-01-02T19:22:07Z"
    std::string host;
    std::size_t models = 0;  // the inputs this run solves
};

// How the run went, once it is over.
struct RunEnd {
    std::size_t solved = 0;  // the inputs with a result
    double seconds = 0;
};

// The facts of a run of the program with these arguments over count inputs, now, on this host.
RunFacts FactsOfRun(int argc, const char* const* argv, std::size_t count);

// The run record as a JSON object (with its line end): the facts, the versions of the program and
// of the engines it was built with, the settings; end, when the run is over, adds how it went.
std::string RunRecordJson(const Options& options, const RunFacts& facts, const RunEnd* end);

// The CSV's header with the manifests' columns after its own, with its line end.
std::string CsvHeaderOf(const Manifests& manifests);
// The header and the line of one input of --wide, with their line ends (no line for an input
// without a result).
std::string WideHeader(bool continuous, bool integer, const Manifests& manifests);
std::string WideLine(const JobResult& result, bool continuous, bool integer,
                     const Manifests& manifests);

// The sinks that the options ask for, in the order they print; false, with problem set (one
// line), when one cannot be opened. earlier, with --resume: the CSV grows after what it keeps.
// manifests: the parameters the CSV lines take on (none when null); facts: the run record beside a
// CSV file (none when null).
bool OpenSinks(const Options& options, const EarlierCsv* earlier,
               std::vector<std::unique_ptr<Sink>>& sinks, std::string& problem,
               const Manifests* manifests = nullptr, const RunFacts* facts = nullptr);

// A record as one JSON object on one line (with its line end): the CSV's columns as its keys,
// null for an empty field.
std::string JsonLine(const orvanta_results::SolveRecord& record);

}  // namespace orvanta_app

#endif
