// The text of a number as orvanta-solve writes it: the shortest form that reads back to the same
// double, through std::to_chars, so that no locale changes it. Shared by the program's outputs
// and the standard formats' messages.
#ifndef ORVANTA_FORMATS_NUMBERTEXT_H
#define ORVANTA_FORMATS_NUMBERTEXT_H

#include <charconv>
#include <string>

namespace orvanta_formats {

inline std::string ShortestText(double value) {
    char buffer[32];
    const std::to_chars_result end = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, end.ptr);
}

// value with exactly the given digits after the point ("0.83").
inline std::string FixedText(double value, int digits) {
    char buffer[352];
    const std::to_chars_result end =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
    return end.ec == std::errc() ? std::string(buffer, end.ptr) : ShortestText(value);
}

}  // namespace orvanta_formats

#endif
