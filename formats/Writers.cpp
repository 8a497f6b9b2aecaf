// The writers of MPS and LP, in the layout that CoinUtils' CoinMpsIO (free MPS with full numbers)
// and CoinLpIO give the same model, so that files written before and after read alike anywhere.
// The text goes to the sink in chunks; each row or column is made whole in the chunk's spare room.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

#include "Bits.h"
#include "StandardFormats.h"

namespace orvanta_formats {
namespace {

constexpr std::size_t kChunk = std::size_t{1} << 20;
constexpr std::size_t kSlot = 16;
// CoinLpIO's line: ten terms, then a line end.
constexpr int kTermsPerLine = 10;

std::size_t ToSize(int count) { return count > 0 ? static_cast<std::size_t>(count) : 0; }

char* Put(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

char* PutNumber(char* out, int value) { return std::to_chars(out, out + 11, value).ptr; }

// Collects the text and hands it to the sink once a chunk is full; after the sink has failed,
// nothing more is handed over. The buffer grows up to a chunk and the spare room of one piece.
class Chunks {
public:
    Chunks(const TextSink& sink, OVMathModel& model)
        // Two slots for each entry of a row or a column is more than any piece needs.
        : sink_(sink),
          spare_(64 + 2 * kSlot * (ToSize(model.GetNbOfRows()) + ToSize(model.GetNbOfColumns()))),
          buffer_(std::min(kChunk, 4 * spare_) + spare_) {}

    // Where the next piece goes: it may be as long as a row or a column of the model.
    char* Out() {
        if (buffer_.size() - used_ < spare_)
            buffer_.resize(std::max(buffer_.size() * 2, used_ + spare_));
        return buffer_.data() + used_;
    }
    // The piece ends at end. False once the sink has failed.
    bool TookUpTo(char* end) {
        used_ = static_cast<std::size_t>(end - buffer_.data());
        return used_ < kChunk || Hand();
    }
    bool Took(std::string_view text) { return TookUpTo(Put(Out(), text)); }
    bool Finish() { return used_ == 0 || Hand(); }

private:
    bool Hand() {
        const bool taken = sink_(buffer_.data(), used_);
        used_ = 0;
        return taken;
    }

    const TextSink& sink_;
    std::size_t spare_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Texts of the same kind for every index, each in a slot of kSlot bytes, copied whole.
class Slots {
public:
    template <typename Make>
    Slots(int count, Make make) : text_(ToSize(count) * kSlot), lengths_(ToSize(count)) {
        for (std::size_t k = 0; k < lengths_.size(); ++k) {
            char* const slot = &text_[k * kSlot];
            lengths_[k] = static_cast<unsigned char>(make(slot, static_cast<int>(k)) - slot);
        }
    }
    char* Put(std::size_t k, char* out) const {
        std::memcpy(out, &text_[k * kSlot], kSlot);
        return out + lengths_[k];
    }
    // The slot's text without its first `skip` bytes.
    char* PutFrom(std::size_t k, std::size_t skip, char* out) const {
        std::memcpy(out, &text_[k * kSlot + skip], kSlot - skip);
        return out + lengths_[k] - skip;
    }

private:
    std::vector<char> text_;
    std::vector<unsigned char> lengths_;
};

// Bit k tells whether cell k of the count (at most 64) cells is not 0.
std::uint64_t NonZero(const int* cells, std::size_t count) {
    std::uint64_t bits = 0;
    std::size_t k = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Four cells per comparison: a row's bits cost a few instructions per 64 cells.
    const __m128i zero = _mm_setzero_si128();
    for (; k + 4 <= count; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + k));
        const int zeros = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, zero)));
        bits |= static_cast<std::uint64_t>(~zeros & 0xF) << k;
    }
#endif
    for (; k < count; ++k) bits |= static_cast<std::uint64_t>(cells[k] != 0) << k;
    return bits;
}

// The 1s of the model by column: words[j * height + w] holds rows 64 w .. 64 w + 63 of column j.
// Made from the rows' bits by transposing blocks of 64 x 64, since the rows are stored by row.
class ColumnBits {
public:
    explicit ColumnBits(OVMathModel& model) {
        const std::size_t rows = ToSize(model.GetNbOfRows());
        const std::size_t columns = ToSize(model.GetNbOfColumns());
        height_ = (rows + 63) / 64;
        words_.assign(columns * height_, 0);
        std::uint64_t block[64];
        for (std::size_t rw = 0; rw < height_; ++rw) {
            for (std::size_t cw = 0; cw * 64 < columns; ++cw) {
                const std::size_t width = columns - cw * 64 < 64 ? columns - cw * 64 : 64;
                for (std::size_t r = 0; r < 64; ++r) {
                    const std::size_t i = rw * 64 + r;
                    const int* const cells = i < rows ? model.m_ppMatrix[i] : nullptr;
                    block[r] = cells != nullptr ? NonZero(cells + cw * 64, width) : 0;
                }
                Transpose(block);
                for (std::size_t c = 0; c < width; ++c)
                    words_[(cw * 64 + c) * height_ + rw] = block[c];
            }
        }
    }
    const std::uint64_t* Column(std::size_t j) const { return &words_[j * height_]; }
    std::size_t Height() const { return height_; }

private:
    // Bit c of a[r] goes to bit r of a[c]: swaps of ever smaller sub-blocks.
    static void Transpose(std::uint64_t (&a)[64]) {
        std::uint64_t mask = 0x00000000FFFFFFFFull;
        for (unsigned width = 32; width != 0; width >>= 1, mask ^= mask << width) {
            for (unsigned k = 0; k < 64; k = ((k | width) + 1) & ~width) {
                const std::uint64_t t = ((a[k] >> width) ^ a[k | width]) & mask;
                a[k] ^= t << width;
                a[k | width] ^= t;
            }
        }
    }

    std::size_t height_ = 0;
    std::vector<std::uint64_t> words_;
};

int RightPart(OVMathModel& model, int row) { return model.GetRightPartValue(row); }

}  // namespace

void WriteMps(OVMathModel& model, bool integer, const TextSink& sink) {
    const int rows = model.GetNbOfRows();
    const int columns = model.GetNbOfColumns();
    Chunks out(sink, model);
    if (!out.Took("NAME          ORVANTA   FREE\nROWS\n N  OBJROW\n")) return;
    for (int i = 0; i < rows; ++i) {
        char* end = PutNumber(Put(out.Out(), " L  R"), i);
        *end++ = '\n';
        if (!out.TookUpTo(end)) return;
    }
    if (!out.Took("COLUMNS\n")) return;
    const ColumnBits ones(model);
    const Slots names(columns, [](char* slot, int j) { return PutNumber(Put(slot, "    y"), j); });
    const Slots entries(rows,
                        [](char* slot, int i) { return Put(PutNumber(Put(slot, " R"), i), " 1"); });
    // Two entries a line, the objective's first.
    for (int j = 0; j < columns; ++j) {
        const auto column = static_cast<std::size_t>(j);
        char* end = Put(names.Put(column, out.Out()), " OBJROW -1");
        int onLine = 1;
        const std::uint64_t* const words = ones.Column(column);
        for (std::size_t w = 0; w < ones.Height(); ++w)
            for (std::uint64_t bits = words[w]; bits != 0; bits &= bits - 1) {
                if (onLine == 2) {
                    *end++ = '\n';
                    end = names.Put(column, end);
                    onLine = 0;
                }
                end = entries.Put(w * 64 + static_cast<std::size_t>(LowestBit(bits)), end);
                ++onLine;
            }
        *end++ = '\n';
        if (!out.TookUpTo(end)) return;
    }
    // The right parts that are not 0, two a line.
    if (!out.Took("RHS\n")) return;
    char* end = out.Out();
    int onLine = 0;
    for (int i = 0; i < rows; ++i) {
        const int right = RightPart(model, i);
        if (right == 0) continue;
        if (onLine == 0) end = Put(end, "    RHS");
        end = PutNumber(Put(end, " R"), i);
        *end++ = ' ';
        end = PutNumber(end, right);
        if (++onLine == 2) {
            *end++ = '\n';
            onLine = 0;
            if (!out.TookUpTo(end)) return;
            end = out.Out();
        }
    }
    if (onLine != 0) *end++ = '\n';
    if (!out.TookUpTo(end)) return;
    // CoinMpsIO marks integer columns by an integer upper bound, infinite here.
    if (integer) {
        if (!out.Took("BOUNDS\n")) return;
        for (int j = 0; j < columns; ++j) {
            char* const line = PutNumber(Put(out.Out(), " UI BOUND y"), j);
            if (!out.TookUpTo(Put(line, " 1e+30\n"))) return;
        }
    }
    if (out.Took("ENDATA\n")) out.Finish();
}

void WriteLp(OVMathModel& model, bool integer, const TextSink& sink) {
    const int rows = model.GetNbOfRows();
    const int columns = model.GetNbOfColumns();
    Chunks out(sink, model);
    if (!out.Took("\\Problem name: ORVANTA\n\nMinimize\npacking:")) return;
    char* end = out.Out();
    for (int j = 0; j < columns; ++j) {
        end = PutNumber(Put(end, " - y"), j);
        if ((j + 1) % kTermsPerLine == 0) *end++ = '\n';
    }
    if (columns % kTermsPerLine != 0 || columns == 0) *end++ = '\n';
    if (!out.TookUpTo(Put(end, "Subject To\n"))) return;
    // " + y<j>"; the first term of a row is written without its " +".
    const Slots terms(columns, [](char* slot, int j) { return PutNumber(Put(slot, " + y"), j); });
    const std::size_t width = ToSize(columns);
    for (int i = 0; i < rows; ++i) {
        end = PutNumber(Put(out.Out(), "R"), i);
        end = Put(end, ": ");
        const int* const cells = model.m_ppMatrix[i];
        int written = 0;
        for (std::size_t j = 0; cells != nullptr && j < width; j += 64) {
            const std::size_t count = width - j < 64 ? width - j : 64;
            for (std::uint64_t bits = NonZero(cells + j, count); bits != 0; bits &= bits - 1) {
                const std::size_t column = j + static_cast<std::size_t>(LowestBit(bits));
                end = written == 0 ? terms.PutFrom(column, 2, end) : terms.Put(column, end);
                if (++written % kTermsPerLine == 0) *end++ = '\n';
            }
        }
        end = PutNumber(Put(end, " <= "), RightPart(model, i));
        *end++ = '\n';
        if (!out.TookUpTo(end)) return;
    }
    if (!out.Took("Bounds\n")) return;
    if (integer) {
        end = Put(out.Out(), "Integers\n");
        for (int j = 0; j < columns; ++j) {
            end = PutNumber(Put(end, "y"), j);
            *end++ = ' ';
            if ((j + 1) % kTermsPerLine == 0) *end++ = '\n';
        }
        if (columns % kTermsPerLine != 0) *end++ = '\n';
        if (!out.TookUpTo(end)) return;
    }
    if (out.Took("End\n")) out.Finish();
}

}  // namespace orvanta_formats
