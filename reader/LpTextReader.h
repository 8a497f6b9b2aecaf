// LpTextReader: reads an LP text file, the form in which OVMathModel::WriteOutput writes a packing
// problem, back into an OVMathModel.
//
// The reader is strict: it accepts exactly the lines the writer produces (with "\n" or, as written
// on Windows, "\r\n" line ends, the same end on every line) and nothing else. Series numbers 0..99
// and experiment numbers 0..999 are accepted in the header; the counts are 1..5000, the right parts
// 0..2147483647, and every constraint names its columns in increasing order without repeats.
// A refused text is described by the first place where it differs from what was expected.
//
// Memory: the reader keeps one fixed buffer for a file, and the model it fills grows only to the
// row and column counts it has checked. A right part 0 in the text leaves the row's right part at
// the model's default 0, which is what the writer writes for a right part that was never set.
#ifndef ORVANTA_READER_LPTEXTREADER_H
#define ORVANTA_READER_LPTEXTREADER_H

#include <string>
#include <string_view>

class OVMathModel;

namespace orvanta_reader {

// Where a text was refused and why. Line and column count from 1, the column in bytes. Line 0
// means the file itself could not be opened or read.
struct LpTextError {
    int line = 0;
    int column = 0;
    // "expected ..." for a refused text, or what went wrong with the file.
    std::string message;
};

class LpTextReader {
public:
    // Both replace the model's contents. On success the model holds the problem of the text; on
    // failure it is empty and Error() says why.
    bool ReadText(std::string_view text, OVMathModel& model);
    bool ReadFile(const std::string& path, OVMathModel& model);

    const LpTextError& Error() const { return error_; }
    // "FILE:LINE:COLUMN: expected ...", or "FILE: ..." for a file that could not be read.
    std::string ErrorLine(const std::string& fileName) const;

    // The header's numbers of the last text read successfully.
    int SeriesNumber() const { return series_; }
    int ExperimentNumber() const { return experiment_; }

private:
    // The end of a read: on success the header's numbers are kept, on failure the model is emptied.
    bool Accept(bool ok, int series, int experiment, OVMathModel& model);
    LpTextError error_;
    int series_ = 0;
    int experiment_ = 0;
};

}  // namespace orvanta_reader

#endif
