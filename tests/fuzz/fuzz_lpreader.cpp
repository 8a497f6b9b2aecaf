// libFuzzer target for the library's LP text reader (built and run by tools/fuzz-reader.sh).
//
// Beyond not crashing, two properties are checked on every input: a refused text names a place
// inside it and says what was expected there; an accepted text is exactly the text of the model
// it gave, with its own line end, so the reader accepts no second spelling of any model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "orvanta/OVLpText.h"
#include "orvanta/OVMathModel.h"

namespace {

// The LP text of a model, built from the format's rules here rather than by the library's writer,
// which writes only to a file.
std::string LpText(OVMathModel& model, int series, int experiment, const std::string& end) {
    const int rows = model.GetNbOfRows();
    const int columns = model.GetNbOfColumns();
    const std::string rule = "#==============================";
    std::string text = "# LP Problem" + end + rule + end + "# Series " + std::to_string(series) + end +
                       "# Experiment " + std::to_string(experiment) + end + rule + end + end +
                       "#!ROWS " + std::to_string(rows) + end + "#!COLUMNS " +
                       std::to_string(columns) + end + end + "#!OBJECTIVE " + end;
    for (int j = 0; j < columns; ++j) text += (j == 0 ? "y" : " + y") + std::to_string(j);
    text += " -> max;" + end + end + "#!CONSTRAINTS " + std::to_string(rows) + end;
    for (int i = 0; i < rows; ++i) {
        bool first = true;
        for (int j = 0; j < columns; ++j) {
            if (model.GetMatrixValue(i, j) == 0) continue;
            text += (first ? "y" : " + y") + std::to_string(j);
            first = false;
        }
        text += " <= " + std::to_string(model.GetRightPartValue(i)) + ";" + end;
    }
    return text + end;
}

// The line exists (or is the one right after the last line end) and the column lies within it or
// just past its last byte, and the message says what was expected.
bool NamesAPlaceInside(std::string_view text, const OVLpTextResult& error) {
    if (error.m_nLine < 1 || error.m_nColumn < 1 || std::string_view(error.m_sMessage).rfind("expected ", 0) != 0)
        return false;
    std::size_t start = 0;
    for (int line = 1; line < error.m_nLine; ++line) {
        const std::size_t newline = text.find('\n', start);
        if (newline == std::string_view::npos) return false;
        start = newline + 1;
    }
    const std::size_t newline = text.find('\n', start);
    const std::size_t length = (newline == std::string_view::npos ? text.size() : newline) - start;
    return static_cast<std::size_t>(error.m_nColumn) <= length + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    OVMathModel model;
    OVLpTextResult result;
    if (OVReadLpTextBuffer(text.data(), text.size(), model, result) != 1) {
        if (!NamesAPlaceInside(text, result) || model.GetNbOfRows() != 0) std::abort();
        return 0;
    }
    const std::size_t firstEnd = text.find('\n');
    const std::string end = firstEnd != 0 && text[firstEnd - 1] == '\r' ? "\r\n" : "\n";
    if (LpText(model, result.m_nSeries, result.m_nExperiment, end) != text) std::abort();
    return 0;
}
