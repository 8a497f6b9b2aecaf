/*
 * Reads a packing problem from a plain file, a gzip file or memory, and compresses outgoing text.
 * Each input is wrapped as a byte source under TextLines, so one Read function serves them all: it
 * runs the reader for the format and lets Accept fill the model. In the other direction,
 * Compressor passes text through zlib to another sink and has to be ended with Finish. Builds
 * without zlib keep the same interface, but its compressed side refuses.
 */
#include "StandardFormats.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#ifdef ORVANTA_FORMATS_HAVE_ZLIB
#include <zlib.h>
#endif

#include "Problem.h"
#include "Readers.h"
#include "TextLines.h"

namespace orvanta_formats {
namespace {

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail. The comparison is case-sensitive, so "A.MPS" is not taken as an MPS name.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Shared pointers call their deleter also for a null pointer.
struct FileCloser {
    void operator()(std::FILE* file) const {
        if (file != nullptr) std::fclose(file);
    }
};

// The lambda holds a share of the file, which therefore stays open as long as any copy of the
// source exists. It returns the byte count, 0 at the end and -1 on an error.
ByteSource FileSource(const std::shared_ptr<std::FILE>& file) {
    return [file](char* data, std::size_t size, std::string& problem) -> long long {
        const std::size_t count = std::fread(data, 1, size, file.get());
        // Bytes that arrived before an error are still handed on; the failure is reported by a
        // call that gets none.
        if (count == 0 && std::ferror(file.get()) != 0) {
            problem = "cannot be read: " + std::generic_category().message(errno);
            return -1;
        }
        return static_cast<long long>(count);
    };
}

#ifdef ORVANTA_FORMATS_HAVE_ZLIB
struct GzCloser {
    void operator()(gzFile_s* file) const {
        if (file != nullptr) gzclose(file);
    }
};

ByteSource GzSource(const std::shared_ptr<gzFile_s>& file) {
    return [file](char* data, std::size_t size, std::string& problem) -> long long {
        // gzread counts in unsigned int; the line buffer asks for far less.
        const unsigned room = size < (1u << 30) ? static_cast<unsigned>(size) : 1u << 30;
        const int count = gzread(file.get(), data, room);
        int error = Z_OK;
        const char* text = gzerror(file.get(), &error);
        // The count alone is not enough: for a file cut short, gzread can return the bytes it got
        // and leave the error to gzerror.
        if (count < 0 || (error != Z_OK && error != Z_STREAM_END)) {
            problem = std::string("cannot be decompressed: ") + (text != nullptr ? text : "");
            return -1;
        }
        return count;
    };
}
#endif

// Empties the model before and after a failed attempt, so a caller never sees an earlier problem
// in it. The builder lives only for this call, and Accept copies what is needed into the model.
bool Read(TextLines& lines, StandardFormat format, OVMathModel& model, std::string& problem) {
    model.RemoveAll();
    ProblemBuilder builder;
    const bool read = format == StandardFormat::Mps ? ReadMps(lines, builder, problem)
                                                    : ReadLp(lines, builder, problem);
    if (read && Accept(builder.Result(), model, problem)) return true;
    model.RemoveAll();
    return false;
}

}  // namespace

bool IsMpsName(const std::string& path) {
    return EndsWith(path, ".mps") || EndsWith(path, ".mps.gz");
}

bool ReadStandardFormat(const std::string& path, OVMathModel& model, std::string& problem) {
    // Done here as well as in Read, because a file that cannot be opened returns before Read is
    // reached.
    model.RemoveAll();
    const StandardFormat format = IsMpsName(path) ? StandardFormat::Mps : StandardFormat::Lp;
    // Compressed files are opened this way too, so a missing file gets the same message with or
    // without zlib.
    std::shared_ptr<std::FILE> file(std::fopen(path.c_str(), "rb"), FileCloser());
    if (!file) {
        problem = "cannot be opened: " + std::generic_category().message(errno);
        return false;
    }
    if (!EndsWith(path, ".gz")) {
        TextLines lines(FileSource(file));
        return Read(lines, format, model, problem);
    }
#ifdef ORVANTA_FORMATS_HAVE_ZLIB
    // Gives up the plain handle before zlib opens the path itself.
    file.reset();
    std::shared_ptr<gzFile_s> compressed(gzopen(path.c_str(), "rb"), GzCloser());
    if (!compressed) {
        problem = "cannot be opened: " + std::generic_category().message(errno);
        return false;
    }
    TextLines lines(GzSource(compressed));
    return Read(lines, format, model, problem);
#else
    problem = "is compressed (.gz), and this build reads no compressed files (built without zlib)";
    return false;
#endif
}

bool IsCompressedName(const std::string& path) { return EndsWith(path, ".gz"); }

#ifdef ORVANTA_FORMATS_HAVE_ZLIB
bool CanCompress() { return true; }

// Owns the zlib state and its output buffer of 256 KiB. It must not be copied, since zlib's
// internal state points back to its z_stream. live records that deflateInit2 succeeded, and only
// then is there something for deflateEnd to release.
struct Compressor::Stream {
    Stream() = default;
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream() {
        if (live) deflateEnd(&z);
    }
    z_stream z{};
    bool live = false;
    std::vector<unsigned char> out = std::vector<unsigned char>(std::size_t{1} << 18);
};

Compressor::Compressor(TextSink out) : out_(std::move(out)), stream_(std::make_unique<Stream>()) {
    // 15 + 16: the gzip wrapper, as gzip and zlib's gzopen write and read it.
    stream_->live = deflateInit2(&stream_->z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8,
                                 Z_DEFAULT_STRATEGY) == Z_OK;
    failed_ = !stream_->live;
}

// Defined here, where Stream is complete, as unique_ptr needs that to delete it. It releases
// memory but writes nothing: without Finish the gzip data lacks its end.
Compressor::~Compressor() = default;

// The flag is never cleared, so after one failure every later Deflate call returns false at once.
bool Compressor::Fail() {
    failed_ = true;
    return false;
}

// Feeds the text to zlib piece by piece and hands on each bufferful of output as it appears. A
// true result does not mean the text has reached out_, as zlib may hold it back until Finish.
bool Compressor::Deflate(const char* data, std::size_t size, bool last) {
    if (failed_) return false;
    z_stream& z = stream_->z;
    // avail_in counts in unsigned int: the text comes in pieces of that size at most.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    // The test is at the bottom so that Finish, with size 0, still makes one pass.
    do {
        const std::size_t piece = std::min(size, kPiece);
        z.next_in = reinterpret_cast<unsigned char*>(const_cast<char*>(data));
        z.avail_in = static_cast<unsigned>(piece);
        data += piece;
        size -= piece;
        // size is already reduced by the piece, so only the final piece can end the stream. With
        // 2^30 + 5 bytes, the first piece leaves 5 and is not flushed.
        const int flush = last && size == 0 ? Z_FINISH : Z_NO_FLUSH;
        int result = Z_OK;
        do {
            z.next_out = stream_->out.data();
            z.avail_out = static_cast<unsigned>(stream_->out.size());
            result = deflate(&z, flush);
            // Z_BUF_ERROR is deliberately not a failure: it only says that no progress was
            // possible, for instance when the previous round filled the buffer exactly and nothing
            // was left.
            if (result == Z_STREAM_ERROR) return Fail();
            const std::size_t produced = stream_->out.size() - z.avail_out;
            if (produced > 0 &&
                !out_(reinterpret_cast<const char*>(stream_->out.data()), produced))
                return Fail();
        } while (z.avail_out == 0 || (flush == Z_FINISH && result != Z_STREAM_END));
    } while (size > 0);
    return true;
}

// The sink refers to this object, so the Compressor must outlive it.
TextSink Compressor::Sink() {
    return [this](const char* data, std::size_t size) { return Deflate(data, size, false); };
}

bool Compressor::Finish() { return Deflate(nullptr, 0, true); }
#else
bool CanCompress() { return false; }

// Empty, but needed as a complete type by the unique_ptr in the destructor.
struct Compressor::Stream {};

Compressor::Compressor(TextSink out) : out_(std::move(out)), failed_(true) {}
Compressor::~Compressor() = default;
bool Compressor::Fail() { return false; }
bool Compressor::Deflate(const char*, std::size_t, bool) { return false; }
TextSink Compressor::Sink() {
    return [](const char*, std::size_t) { return false; };
}
bool Compressor::Finish() { return false; }
#endif

// The text is read by the same path as a file, so line numbers and refusals come out alike.
bool ReadStandardText(const char* text, std::size_t size, StandardFormat format, OVMathModel& model,
                      std::string& problem) {
    TextLines lines(MemorySource(text, size));
    return Read(lines, format, model, problem);
}

}  // namespace orvanta_formats
