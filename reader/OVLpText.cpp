/*
 * Wraps LpTextReader in two plain functions, one for a file and one for a buffer. Each call runs
 * its own local reader on the caller's model, then Deliver copies the outcome into the result,
 * since the reader and its message end with the call.
 */
#include "orvanta/OVLpText.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "LpTextReader.h"
#include "orvanta/OVMathModel.h"

namespace {

int Deliver(bool accepted, const orvanta_reader::LpTextReader& reader, OVLpTextResult& result) {
    // Clears what an earlier call left, so a success carries no old error and a failure no old
    // header numbers.
    result = OVLpTextResult();
    if (accepted) {
        result.m_nSeries = reader.SeriesNumber();
        result.m_nExperiment = reader.ExperimentNumber();
        return 1;
    }
    const orvanta_reader::LpTextError& error = reader.Error();
    result.m_nLine = error.line;
    result.m_nColumn = error.column;
    // A longer message is cut, leaving one byte for the terminator.
    const std::size_t size = std::min(error.message.size(), sizeof result.m_sMessage - 1);
    std::memcpy(result.m_sMessage, error.message.data(), size);
    result.m_sMessage[size] = '\0';
    return 0;
}

}  // namespace

int OVReadLpText(const char* path, OVMathModel& model, OVLpTextResult& result) {
    orvanta_reader::LpTextReader reader;
    // A std::string must not be built from a null pointer, so null becomes an empty path.
    const bool accepted =
        reader.ReadFile(path == nullptr ? std::string() : std::string(path), model);
    return Deliver(accepted, reader, result);
}

int OVReadLpTextBuffer(const char* text, std::size_t size, OVMathModel& model,
                       OVLpTextResult& result) {
    orvanta_reader::LpTextReader reader;
    // With null text the size is ignored and the reader gets an empty text.
    const bool accepted =
        reader.ReadText(text == nullptr ? std::string_view() : std::string_view(text, size), model);
    return Deliver(accepted, reader, result);
}
