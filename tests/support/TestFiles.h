// Files that tests write and read back byte for byte, and the worked example of the LP text format.
#ifndef ORVANTA_TESTS_TESTFILES_H
#define ORVANTA_TESTS_TESTFILES_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace test_files {

// The worked example of the format: 2 rows, 3 columns, series 5, experiment 7, "\n" line ends.
inline const std::string kWorkedExample =
    "# LP Problem\n"
    "#==============================\n"
    "# Series 5\n"
    "# Experiment 7\n"
    "#==============================\n"
    "\n"
    "#!ROWS 2\n"
    "#!COLUMNS 3\n"
    "\n"
    "#!OBJECTIVE \n"
    "y0 + y1 + y2 -> max;\n"
    "\n"
    "#!CONSTRAINTS 2\n"
    "y0 + y2 <= 2;\n"
    "y1 + y2 <= 1;\n"
    "\n";

// The file's bytes as they are stored.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The lines of a text with "\n" line ends, without them; an empty last line is kept as "".
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The text with "\r\n" line ends, as Windows stores a file written in text mode.
inline std::string WithCrLf(const std::string& text) {
    std::string result;
    for (char c : text) result += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return result;
}

}  // namespace test_files

#endif
