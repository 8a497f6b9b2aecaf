// The lines of a text that is read piece by piece, from memory, a file or a compressed file, with
// a bounded buffer: the readers hold one line at a time, never the whole file.
#ifndef ORVANTA_FORMATS_TEXTLINES_H
#define ORVANTA_FORMATS_TEXTLINES_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace orvanta_formats {

// More text than a file of a 5000 x 5000 packing problem could need (after decompression).
constexpr std::uint64_t kMaxTextBytes = std::uint64_t{2} << 30;
// Longer lines are refused: the buffer that holds a line grows up to this.
constexpr std::size_t kMaxLineBytes = std::size_t{16} << 20;

// Fills data with up to size bytes and returns their count, 0 at the end of the text, or -1
// when the text cannot be read, with problem saying why.
using ByteSource = std::function<long long(char* data, std::size_t size, std::string& problem)>;

class TextLines {
public:
    explicit TextLines(ByteSource source, std::uint64_t maxBytes = kMaxTextBytes);

    // The next line without its line end ("\n" or "\r\n"); it stays valid until the next call.
    // False at the end of the text, and when the text cannot be read or is not text: then
    // Problem() says why.
    bool Next(std::string_view& line);
    // The number of the line returned last (1 for the first); the number of lines at the end.
    int LineNumber() const { return line_; }
    bool Failed() const { return !problem_.empty(); }
    const std::string& Problem() const { return problem_; }
    // Nothing but line ends and blanks was read before the end.
    bool SawNothing() const { return empty_; }

private:
    bool Fail(std::string problem);

    ByteSource source_;
    std::uint64_t maxBytes_;
    std::uint64_t read_ = 0;
    std::vector<char> buffer_;
    std::size_t start_ = 0;    // the first byte not yet returned
    std::size_t scanned_ = 0;  // bytes from start_ on known to hold no line end
    std::size_t filled_ = 0;
    bool atEnd_ = false;
    bool empty_ = true;
    int line_ = 0;
    std::string problem_;
};

// A source for text in memory; the text must outlive it.
ByteSource MemorySource(const char* text, std::size_t size);

}  // namespace orvanta_formats

#endif
