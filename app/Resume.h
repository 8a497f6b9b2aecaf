// The part of a series that one run solves: a slice of the sorted inputs (--shard), without the
// inputs and variants that the CSV of an earlier run already holds (--resume).
#ifndef ORVANTA_APP_RESUME_H
#define ORVANTA_APP_RESUME_H

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "CommandLine.h"
#include "Inputs.h"

namespace orvanta_app {

// Sorts the inputs by their path and keeps the K-th of N slices of them: the inputs from
// (K - 1) * count / N up to K * count / N, so that every input is in exactly one slice.
void SelectShard(int shard, int shards, std::vector<Input>& inputs);

// What the CSV of an earlier run holds: the complete lines kept, up to the first one that is not
// (a line that a killed run cut, one that a stop interrupted, one of another form); what follows
// is cut off and solved again.
struct EarlierCsv {
    // The bytes of the file that are kept: the header and the complete lines before the first
    // that is not; 0 when the header itself has to be written.
    std::uintmax_t keep = 0;
    // The file and variant ("float", "int") of every line kept.
    std::set<std::pair<std::string, std::string>> done;
};

// Reads the CSV at path (a missing file holds nothing); false, with problem set, for a file that
// is not a regular file, cannot be read, does not begin with this version's header, or keeps a
// line solved with other settings than this run's (settings: CsvSettings of the options), which
// would mix two studies in one file.
bool ReadEarlierCsv(const std::string& path, const std::string& settings, EarlierCsv& earlier,
                    std::string& problem);

// Marks the variants of the inputs that earlier holds, and leaves out the inputs of which every
// variant asked for is done.
void SkipDone(const Options& options, const EarlierCsv& earlier, std::vector<Input>& inputs);

// The fields of one CSV line (quoted fields unquoted); false for a quote that is not closed.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields);

}  // namespace orvanta_app

#endif
