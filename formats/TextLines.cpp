/*
 * Cuts a stream of bytes into lines, holding only the unreturned part of the text in one buffer.
 * Next looks for a line end among the bytes it has; when there is none, it moves the rest to the
 * front, grows the buffer if needed, asks the source for more and looks again. A failure is kept
 * in problem_, and from then on Next returns false without touching the source.
 */
#include "TextLines.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Problem.h"

namespace orvanta_formats {
namespace {

// The buffer's first size; it doubles while a line fills more than half of it.
constexpr std::size_t kFirstSize = std::size_t{64} << 10;

// '\n' is not listed because Next has already cut the text there.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

TextLines::TextLines(ByteSource source, std::uint64_t maxBytes)
    : source_(std::move(source)), maxBytes_(maxBytes), buffer_(kFirstSize) {}

// The message must not be empty: Failed() knows a failure only by it.
bool TextLines::Fail(std::string problem) {
    problem_ = std::move(problem);
    return false;
}

bool TextLines::Next(std::string_view& line) {
    if (Failed()) return false;
    for (;;) {
        // Taken anew in each round, since moving or resizing the buffer below changes where the
        // line begins.
        const char* const begin = buffer_.data() + start_;
        const std::size_t pending = filled_ - start_;
        // Bytes searched in earlier rounds are skipped, so a long line arriving in many pieces is
        // searched only once.
        const void* const end = std::memchr(begin + scanned_, '\n', pending - scanned_);
        // At the end of the text a last line without a line end still counts: "a\nb" gives two
        // lines, and so does "a\nb\n".
        if (end != nullptr || (atEnd_ && pending > 0)) {
            const std::size_t length =
                end != nullptr ? static_cast<std::size_t>(static_cast<const char*>(end) - begin)
                               : pending;
            start_ += end != nullptr ? length + 1 : length;
            scanned_ = 0;
            ++line_;
            line = std::string_view(begin, length);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            if (std::memchr(line.data(), '\0', line.size()) != nullptr)
                return Fail(AtLine(line_, "a NUL byte (this is not a text file)"));
            if (empty_ && !std::all_of(line.begin(), line.end(), IsBlank)) empty_ = false;
            return true;
        }
        if (atEnd_) return false;
        scanned_ = pending;
        // The line is not counted yet, hence line_ + 1.
        if (pending > kMaxLineBytes) return Fail(AtLine(line_ + 1, "a line longer than 16 MiB"));
        // The line so far moves to the front; a line longer than the buffer makes it grow.
        if (start_ > 0) {
            std::memmove(buffer_.data(), begin, pending);
            start_ = 0;
            filled_ = pending;
        }
        // Keeps at least half the buffer free, so the source is never asked for 0 bytes, which
        // would look like the end. With 40 KiB pending in 64 KiB, the buffer becomes 128 KiB.
        if (filled_ > buffer_.size() / 2) buffer_.resize(buffer_.size() * 2);
        std::string problem;
        const long long count =
            source_(buffer_.data() + filled_, buffer_.size() - filled_, problem);
        if (count < 0) return Fail(problem);
        if (count == 0) {
            atEnd_ = true;
            continue;
        }
        read_ += static_cast<std::uint64_t>(count);
        if (read_ > maxBytes_)
            return Fail(maxBytes_ == kMaxTextBytes
                            ? std::string("it is longer than 2 GiB (decompressed)")
                            : "it is longer than " + std::to_string(maxBytes_) + " bytes");
        filled_ += static_cast<std::size_t>(count);
    }
}

// The offset lives in the callable, so a copy of the source reads on independently from where it
// was copied.
ByteSource MemorySource(const char* text, std::size_t size) {
    return [text, size, offset = std::size_t{0}](char* data, std::size_t room,
                                                 std::string&) mutable -> long long {
        const std::size_t count = std::min(room, size - offset);
        // With nothing left memcpy is skipped, so a null text of size 0 is never passed to it.
        if (count > 0) std::memcpy(data, text + offset, count);
        offset += count;
        return static_cast<long long>(count);
    };
}

}  // namespace orvanta_formats
