// The LP text export of OVMathModel: the packing problem as a line-oriented problem file in the
// folder "output" below the current working directory (or below a folder that OVWriteLpText is
// given). The file is written whole under a unique temporary name beside its final one and renamed
// over it once complete, so a write that fails (a full disk) leaves an older file of that name as it
// was, and writers of one name at once each leave a complete file or nothing.
#include "orvanta/OVLpText.h"
#include "orvanta/OVMathModel.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iostream>
#include <string>
#include <system_error>
#include <type_traits>
#include <vector>

#include "WholeFile.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

namespace {

#ifdef _WIN32
constexpr char kPathSeparator = '\\';
#else
constexpr char kPathSeparator = '/';
#endif

// The file name holds the series number in 2 digits and the experiment number in 3.
constexpr int kLastSeries = 99;
constexpr int kLastExperiment = 999;
constexpr char kMessagePrefix[] = "OVMathModel::WriteOutput(): ";

// The term " + y<column>" of any int column fits in this many bytes, so terms are copied whole;
// those of the first kShortColumns columns fit in kShortTermRoom bytes.
constexpr std::size_t kTermRoom = 16;
constexpr std::size_t kShortTermRoom = 8;
constexpr int kShortColumns = 10000;
// Room for a header line or a row's tail " <= <right part>;\n".
constexpr std::size_t kTextRoom = 64;
constexpr std::size_t kJointLength = 3;  // " + ", dropped before the first term of a line

std::size_t ToSize(int count) { return static_cast<std::size_t>(std::max(count, 0)); }

// [folder/]output/WSN_<series>_<experiment>.LP, the numbers padded with zeros to 2 and 3 digits.
std::string LpTextPath(const char* folder, int series, int experiment) {
    char name[] = "WSN_00_000.LP";
    name[4] = static_cast<char>('0' + series / 10);
    name[5] = static_cast<char>('0' + series % 10);
    name[7] = static_cast<char>('0' + experiment / 100);
    name[8] = static_cast<char>('0' + experiment / 10 % 10);
    name[9] = static_cast<char>('0' + experiment % 10);
    std::string path;
    if (folder != nullptr && *folder != '\0') {
        path = folder;
        if (path.back() != '/' && path.back() != kPathSeparator) path += kPathSeparator;
    }
    return path + "output" + kPathSeparator + name;
}

// Numbers whose digits do not fit the file name are refused: problem says why.
bool IsInRange(const char* what, int number, int last, std::string& problem) {
    if (number >= 0 && number <= last) return true;
    problem = std::string(what) + " number " + std::to_string(number) + " is outside 0.." +
              std::to_string(last);
    return false;
}

// Puts the text without its terminating null: lines are counted pieces, not C strings.
char* PutText(char* out, const char* text) {
    return std::copy(text, text + std::char_traits<char>::length(text), out);
}

// Decimal digits without the locale; 11 bytes hold any int.
char* PutNumber(char* out, int value) { return std::to_chars(out, out + 11, value).ptr; }

// The term of every column, made once per call, each in a slot of kRoom bytes.
template <std::size_t kRoom>
class ColumnTerms {
public:
    explicit ColumnTerms(int columns) : slots_(ToSize(columns) * kRoom), lengths_(ToSize(columns)) {
        for (std::size_t j = 0; j < lengths_.size(); ++j) {
            char term[kTermRoom];
            const char* const end = PutNumber(PutText(term, " + y"), static_cast<int>(j));
            std::memcpy(&slots_[j * kRoom], term, kRoom);
            lengths_[j] = static_cast<unsigned char>(end - term);
        }
    }

    // Copies the term of column j to out (kRoom bytes: out has room) and returns its end.
    char* Put(std::size_t j, char* out) const {
        std::memcpy(out, &slots_[j * kRoom], kRoom);
        return out + lengths_[j];
    }

private:
    std::vector<char> slots_;
    std::vector<unsigned char> lengths_;
};

constexpr std::size_t kBlock = 32;

// Bit k tells whether cell k of the kBlock cells at `cells` is not 0.
std::uint32_t NonZeroCells(const int* cells) {
    std::uint32_t bits = 0;
#if defined(__SSE2__) || defined(_M_X64)
    // Four cells per comparison: the bits of a block cost a few instructions instead of 32 tests.
    const __m128i zero = _mm_setzero_si128();
    for (std::size_t k = 0; k < kBlock; k += 4) {
        const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + k));
        const int zeros = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(four, zero)));
        bits |= static_cast<std::uint32_t>(~zeros & 0xF) << k;
    }
#else
    for (std::size_t k = 0; k < kBlock; ++k) bits |= static_cast<std::uint32_t>(cells[k] != 0) << k;
#endif
    return bits;
}

std::size_t LowestBit(std::uint32_t bits) {
#if defined(_MSC_VER) && !defined(__clang__)
    unsigned long index = 0;
    _BitScanForward(&index, bits);
    return index;
#else
    return static_cast<std::size_t>(__builtin_ctz(bits));
#endif
}

// The terms of the cells of a row that are not 0, in column order. The cells are taken in blocks:
// the set bits of a block's mask are visited in turn, since a branch per cell on cells without a
// pattern would be mispredicted half of the time.
template <std::size_t kRoom>
char* PutTerms(const int* cells, std::size_t columns, const ColumnTerms<kRoom>& terms, char* out) {
    if (cells == nullptr) return out;  // a row without storage holds only 0s
    std::size_t j = 0;
    for (; j + kBlock <= columns; j += kBlock)
        for (std::uint32_t bits = NonZeroCells(cells + j); bits != 0; bits &= bits - 1)
            out = terms.Put(j + LowestBit(bits), out);
    for (; j < columns; ++j)
        if (cells[j] != 0) out = terms.Put(j, out);
    return out;
}

// How a write of the LP text file ended.
enum class Written { Whole, NotOpened, Failed };

// Writes the file at path; error says why a write was not whole. Exceptions (std::bad_alloc) pass,
// after the temporary file was removed by its owner.
Written WriteLpTextFile(OVMathModel& model, int seriesNumber, int experimentNumber,
                        const std::string& path, std::error_code& error) {
    // Opened before the model is read: a file that cannot be opened costs nothing.
    orvanta_files::WholeFile file(path, orvanta_files::FileMode::Text);
    if (!file.IsOpen()) {
        error = file.Error();
        return Written::NotOpened;
    }
    const int rows = model.GetNbOfRows();
    const int columns = model.GetNbOfColumns();
    // One buffer for every line, long enough for the objective line, which names all columns.
    std::vector<char> buffer(ToSize(columns) * kTermRoom + kTextRoom);
    char* const begin = buffer.data();
    // A line of terms is built from " + y<j>" pieces and written from past its first joint; a line
    // without terms keeps the blank that starts its " <= " or " -> max;". Each line is handed to the
    // system in one write, so the file grows line by line.
    const auto write = [&](const char* end, bool startsWithTerm) {
        const char* const start = begin + (startsWithTerm ? kJointLength : 0);
        file.Write(start, static_cast<std::size_t>(end - start));
    };
    const auto text = [&](const char* line) { write(PutText(begin, line), false); };
    const auto counted = [&](const char* label, int value) {
        char* const out = PutNumber(PutText(begin, label), value);
        *out = '\n';
        write(out + 1, false);
    };

    text("# LP Problem\n");
    text("#==============================\n");
    counted("# Series ", seriesNumber);
    counted("# Experiment ", experimentNumber);
    text("#==============================\n");
    text("\n");
    counted("#!ROWS ", rows);
    counted("#!COLUMNS ", columns);
    text("\n");
    text("#!OBJECTIVE \n");
    // The objective and the rows, with the slots of the shortest terms that fit.
    const auto termLines = [&](auto room) {
        const ColumnTerms<decltype(room)::value> terms(columns);
        char* out = begin;
        for (std::size_t j = 0; j < ToSize(columns); ++j) out = terms.Put(j, out);
        write(PutText(out, " -> max;\n"), out != begin);
        text("\n");
        counted("#!CONSTRAINTS ", rows);
        // The cells are read from the rows as GetMatrixValue reads them: a call per cell would
        // cost more than writing the file.
        for (int i = 0; i < rows && !file.Error(); ++i) {
            out = PutTerms(model.m_ppMatrix[i], ToSize(columns), terms, begin);
            const bool startsWithTerm = out != begin;
            out = PutNumber(PutText(out, " <= "), model.GetRightPartValue(i));
            out = PutText(out, ";\n");
            write(out, startsWithTerm);
        }
    };
    if (columns <= kShortColumns)
        termLines(std::integral_constant<std::size_t, kShortTermRoom>());
    else
        termLines(std::integral_constant<std::size_t, kTermRoom>());
    text("\n");

    error = file.Commit();
    return error ? Written::Failed : Written::Whole;
}

}  // namespace

void OVMathModel::WriteOutput(int seriesNumber, int experimentNumber) {
    try {
        std::string problem;
        if (!IsInRange("series", seriesNumber, kLastSeries, problem) ||
            !IsInRange("experiment", experimentNumber, kLastExperiment, problem)) {
            std::cerr << kMessagePrefix << problem << std::endl;
            return;
        }
        const std::string path = LpTextPath(nullptr, seriesNumber, experimentNumber);
        std::error_code error;
        // A file that cannot be opened (no folder "output") is not reported.
        if (WriteLpTextFile(*this, seriesNumber, experimentNumber, path, error) == Written::Failed)
            std::cerr << kMessagePrefix << "cannot write " << path << ": " << error.message()
                      << std::endl;
    } catch (const std::exception& exception) {
        std::cerr << kMessagePrefix << "Exception caught: " << exception.what() << std::endl;
    } catch (...) {
        std::cerr << kMessagePrefix << "Unknown exception caught" << std::endl;
    }
}

int OVWriteLpText(OVMathModel& model, int seriesNumber, int experimentNumber, const char* folder,
                  OVLpTextResult& result) {
    result = OVLpTextResult();
    std::string problem;
    if (IsInRange("series", seriesNumber, kLastSeries, problem) &&
        IsInRange("experiment", experimentNumber, kLastExperiment, problem)) {
        const std::string path = LpTextPath(folder, seriesNumber, experimentNumber);
        std::error_code error;
        if (WriteLpTextFile(model, seriesNumber, experimentNumber, path, error) == Written::Whole) {
            result.m_nSeries = seriesNumber;
            result.m_nExperiment = experimentNumber;
            return 1;
        }
        problem = "cannot write " + path + ": " + error.message();
    }
    const std::size_t size = std::min(problem.size(), sizeof result.m_sMessage - 1);
    std::memcpy(result.m_sMessage, problem.data(), size);
    result.m_sMessage[size] = '\0';
    return 0;
}

