/*
 * Sends a model file to the standard-format reader or the LP text reader, and writes a model in a
 * standard format, gzipped if the name asks for it. The choice of reader rests on the name and,
 * for a plain ".lp" name, also on the file's first line. Failures to read come back as the text
 * that follows the file's name in a message.
 */
#include "ModelFiles.h"

#include <fstream>

#include "orvanta/OVLpText.h"

namespace orvanta_formats {
namespace {

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool HoldsLpText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    if (!std::getline(in, line)) return false;
    // Binary mode keeps the carriage return of a CRLF line end, which would make the comparison
    // fail.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line == "# LP Problem";
}

bool IsStandardInput(const std::string& path) {
    return IsMpsName(path) || EndsWith(path, ".lp.gz") ||
           (EndsWith(path, ".lp") && !HoldsLpText(path));
}

bool ReadModelFile(const std::string& path, OVMathModel& model, std::string& problem) {
    if (IsStandardInput(path)) {
        if (ReadStandardFormat(path, model, problem)) return true;
        problem = ": " + problem;
        return false;
    }
    OVLpTextResult result;
    if (OVReadLpText(path.c_str(), model, result) == 1) return true;
    problem = ":";
    if (result.m_nLine != 0)
        problem += std::to_string(result.m_nLine) + ":" + std::to_string(result.m_nColumn) + ":";
    problem += std::string(" ") + result.m_sMessage;
    return false;
}

StandardFormat NamedFormat(const std::string& name) {
    return IsMpsName(name) ? StandardFormat::Mps : StandardFormat::Lp;
}

bool WriteStandard(const std::string& name, StandardFormat format, OVMathModel& model,
                   bool integer, const TextSink& out) {
    const bool compress = IsCompressedName(name);
    bool taken = true;
    Compressor compressor(out);
    // Passes data on and keeps out's latest answer, which is the result when nothing is
    // compressed.
    const TextSink counted = [&taken, &out](const char* data, std::size_t size) {
        return taken = out(data, size);
    };
    const TextSink sink = compress ? compressor.Sink() : counted;
    if (format == StandardFormat::Mps)
        WriteMps(model, integer, sink);
    else
        WriteLp(model, integer, sink);
    return compress ? compressor.Finish() : taken;
}

}  // namespace orvanta_formats
