// The checks that both fuzz targets of the standard formats make on every input (built and run by
// tools/fuzz-reader.sh). Beyond not crashing: a refused text leaves the model empty and says why in
// one short line that, where it names a line, names one of the text; an accepted text gives a model
// that the writer of the same format writes and the reader reads back as the same model.
#ifndef ORVANTA_TESTS_FUZZ_STANDARD_H
#define ORVANTA_TESTS_FUZZ_STANDARD_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "StandardFormats.h"
#include "orvanta/OVMathModel.h"

namespace fuzz_standard {

inline bool SameModel(OVMathModel& a, OVMathModel& b) {
    if (a.GetNbOfRows() != b.GetNbOfRows() || a.GetNbOfColumns() != b.GetNbOfColumns())
        return false;
    for (int i = 0; i < a.GetNbOfRows(); ++i) {
        if (a.GetRightPartValue(i) != b.GetRightPartValue(i)) return false;
        for (int j = 0; j < a.GetNbOfColumns(); ++j)
            if (a.GetMatrixValue(i, j) != b.GetMatrixValue(i, j)) return false;
    }
    return true;
}

// "line N: ..." with N from 1 to one past the text's last line.
inline bool NamesALineOfTheText(const std::string& problem, const char* text, std::size_t size) {
    if (problem.compare(0, 5, "line ") != 0) return true;
    long line = 0;
    std::size_t k = 5;
    for (; k < problem.size() && problem[k] >= '0' && problem[k] <= '9' && line < 1000000; ++k)
        line = line * 10 + (problem[k] - '0');
    std::size_t lines = 1;
    for (std::size_t c = 0; c < size; ++c) lines += text[c] == '\n';
    return line >= 1 && static_cast<std::size_t>(line) <= lines + 1 && k < problem.size() &&
           problem[k] == ':';
}

inline int Check(const std::uint8_t* data, std::size_t size,
                 orvanta_formats::StandardFormat format) {
    const char* text = reinterpret_cast<const char*>(data);
    OVMathModel model;
    std::string problem;
    if (!orvanta_formats::ReadStandardText(text, size, format, model, problem)) {
        if (problem.empty() || problem.size() > 400 || model.GetNbOfRows() != 0 ||
            !NamesALineOfTheText(problem, text, size))
            std::abort();
        return 0;
    }
    std::string written;
    const orvanta_formats::TextSink sink = [&written](const char* piece, std::size_t length) {
        written.append(piece, length);
        return true;
    };
    if (format == orvanta_formats::StandardFormat::Mps)
        orvanta_formats::WriteMps(model, true, sink);
    else
        orvanta_formats::WriteLp(model, true, sink);
    OVMathModel read;
    if (!orvanta_formats::ReadStandardText(written.data(), written.size(), format, read, problem) ||
        !SameModel(model, read))
        std::abort();
    return 0;
}

}  // namespace fuzz_standard

#endif
