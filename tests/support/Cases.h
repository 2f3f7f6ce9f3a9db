#pragma once

#include <gtest/gtest.h>

#include <string>

// A case of a table of texts: what goes in, what must come out, and a name that says what the
// case shows.
struct NamedCase {
    const char* name;
    std::string input;
    std::string expected;
};

// Names each test of a table after its case's own name, so that a failure says which case.
struct CaseName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};
