// The CSV of orvanta-solve as the tests read it: its header, and its lines without the one field
// that differs from run to run.
#ifndef ORVANTA_TESTS_CSVTEXT_H
#define ORVANTA_TESTS_CSVTEXT_H

#include <string>

#include "TestFiles.h"

namespace csv_text {

inline constexpr char kCsvHeader[] =
    "file,variant,rows,columns,ones,objective,status,bound,gap,seconds,nodes,threads,time_limit,"
    "node_limit,gap_limit,version\n";

// The lines with their seconds, the tenth field, emptied (the tests' file names hold no comma).
inline std::string WithoutSeconds(const std::string& csv) {
    std::string result;
    for (const std::string& line : test_files::Lines(csv)) {
        std::size_t start = 0;
        for (int comma = 0; comma < 9 && start != std::string::npos; ++comma) {
            start = line.find(',', start);
            if (start != std::string::npos) ++start;
        }
        if (start == std::string::npos) {
            result += line + "\n";
            continue;
        }
        const std::size_t end = line.find(',', start);
        result += line.substr(0, start) + (end == std::string::npos ? "" : line.substr(end)) + "\n";
    }
    return result;
}

}  // namespace csv_text

#endif
