// The parameters of the sensor-network models that orvanta-generate's manifests
// (WSN_SS.manifest.csv beside the models) give the inputs: appended to the result lines, so that
// results and the networks' parameters sit on one line.
#ifndef ORVANTA_APP_MANIFESTS_H
#define ORVANTA_APP_MANIFESTS_H

#include <map>
#include <string>
#include <vector>

#include "Inputs.h"

namespace orvanta_app {

class Manifests {
public:
    Manifests() = default;
    // Reads the manifest beside every input named as a model of a series; a manifest of another
    // header, or a line of it with a field more or less, gives nothing.
    explicit Manifests(const std::vector<Input>& inputs);

    // No input has a manifest beside it: the lines keep their columns of today.
    bool Empty() const { return columns_.empty(); }
    // The manifest's columns that the lines take on: all but those the result lines have already
    // (the model's name and the version, which is the solver's there).
    const std::vector<std::string>& Columns() const { return columns_; }
    // The fields of the input at path, one per column: empty for an input without a manifest line.
    std::vector<std::string> FieldsOf(const std::string& path) const;
    // ",series,experiment,...", or "" when empty: the header's tail.
    std::string HeaderTail() const;
    // The CSV line's tail of the input at path, quoted as the CSV quotes.
    std::string CsvTail(const std::string& path) const;

private:
    std::vector<std::string> columns_;
    // The fields of every input with a manifest line, by its path as given.
    std::map<std::string, std::vector<std::string>> fields_;
};

}  // namespace orvanta_app

#endif
