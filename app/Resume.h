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

// What the CSV of an earlier run holds: every complete line is kept; a last line that a killed
// run cut is cut off and solved again, and so is the variant of a line that a stop interrupted.
struct EarlierCsv {
    // The bytes of the file that are kept: the header and every complete line; 0 when the header
    // itself has to be written.
    std::uintmax_t keep = 0;
    // The file and variant ("float", "int") of every line kept.
    std::set<std::pair<std::string, std::string>> done;
};

// Reads the CSV at path (a missing file holds nothing); false, with problem set, for a file that
// is not a regular file, cannot be read, does not begin with this version's header, holds a line
// anywhere that is not one of this version's (a blank line, a field more or less, a stray quote)
// or two lines of one file and variant, or keeps a line solved with other settings than this
// run's (settings: CsvSettings of the options), which would mix two studies in one file. A record
// quoted over line ends (a name holding one) is one line. extraColumns: the header's tail that the
// manifests beside the inputs add (",series,..."), which the file's header has to end with too.
bool ReadEarlierCsv(const std::string& path, const std::string& settings, EarlierCsv& earlier,
                    std::string& problem, const std::string& extraColumns = std::string());

// After a run that went on with the CSV of options.csv: its lines put in the order of one run over
// inputs (each input's continuous line, then its integer one; a line of a file not among them
// stays behind the line it follows), without the lines of stopped solves that were solved again.
// The file is replaced whole; false, with problem set, when that fails.
bool PutInRunOrder(const Options& options, const std::vector<Input>& inputs, std::string& problem,
                   const std::string& extraColumns = std::string());

// Marks the variants of the inputs that earlier holds, and leaves out the inputs of which every
// variant asked for is done.
void SkipDone(const Options& options, const EarlierCsv& earlier, std::vector<Input>& inputs);

// The fields of one CSV line (quoted fields unquoted); false for a quote that is not closed, a
// quote inside a field, or a carriage return, line end or NUL outside quotes.
bool SplitCsvLine(const std::string& line, std::vector<std::string>& fields);

}  // namespace orvanta_app

#endif
