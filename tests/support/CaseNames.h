// The name GoogleTest shows for a case of a parameterized test: the case's `name`, its letters and
// digits kept and anything else made '_'.
#ifndef ORVANTA_TESTS_CASENAMES_H
#define ORVANTA_TESTS_CASENAMES_H

#include <gtest/gtest.h>

#include <cctype>
#include <string>

template <typename Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.name;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
}

#endif
