// The packing problem in the standard formats of other solvers, MPS and LP, read and written by
// the program itself, so that a result can be checked with any of them.
//
// Written: maximize the sum of the columns, stated as minimize the sum of their negatives (the
// MPS file states no sense), rows R0.. "<= right part", columns y0.. in 0..infinity, integer when
// asked, in the layout CoinUtils' writers give. Read: a file is accepted when it states a packing
// problem (maximize the sum of all variables or minimize its negative; every row an upper bound
// with 0/1 coefficients and a whole right part 0..2147483647; bounds 0..infinity, or an upper
// bound that no solution reaches anyway; 1..5000 rows and columns); otherwise the problem names the first thing that does not fit, in the order sizes,
// objective, column bounds, rows (each: its kind, its right part, its coefficients by column). A
// text that is not well-formed is refused with the first fault, "line N: ..." where the line is
// known. Nothing is printed.
#ifndef ORVANTA_FORMATS_STANDARDFORMATS_H
#define ORVANTA_FORMATS_STANDARDFORMATS_H

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "orvanta/OVMathModel.h"

namespace orvanta_formats {

// Files ending in ".mps" or ".mps.gz".
bool IsMpsName(const std::string& path);

enum class StandardFormat { Mps, Lp };

// MPS for names IsMpsName accepts, LP otherwise; a name ending in ".gz" is decompressed (refused
// by a build without zlib). On success the model holds the problem; on failure it is empty and
// problem says why, without the file name.
bool ReadStandardFormat(const std::string& path, OVMathModel& model, std::string& problem);
// The same for a text in memory.
bool ReadStandardText(const char* text, std::size_t size, StandardFormat format, OVMathModel& model,
                      std::string& problem);

// Takes the next piece of the text; false stops the writer.
using TextSink = std::function<bool(const char* data, std::size_t size)>;

// integer: mark the columns integer. The text goes to the sink in chunks of about 1 MiB; the
// writer stops as soon as the sink returns false.
void WriteMps(OVMathModel& model, bool integer, const TextSink& sink);
void WriteLp(OVMathModel& model, bool integer, const TextSink& sink);

// Names ending in ".gz": read decompressed, written compressed (gzip), where the build has zlib.
bool IsCompressedName(const std::string& path);
bool CanCompress();

// A sink that compresses (gzip) what it takes and hands the compressed bytes on to out; the
// writers' text goes through Sink(), then Finish() hands on the rest. Once out has said no,
// nothing more is handed on and both say no. Without zlib, every call says no.
class Compressor {
public:
    explicit Compressor(TextSink out);
    ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    TextSink Sink();
    bool Finish();

private:
    bool Deflate(const char* data, std::size_t size, bool last);

    bool Fail();

    TextSink out_;
    struct Stream;
    std::unique_ptr<Stream> stream_;  // null without zlib or when zlib had no memory
    [[maybe_unused]] bool failed_ = false;  // read only where zlib is built in
};

}  // namespace orvanta_formats

#endif
