#pragma once

#include <gtest/gtest.h>
#include <string>

// Names parameterised cases after their `name` member, so a failure reads "Cases/TooLarge".
struct CaseName {
    template <class T>
    std::string operator()(const testing::TestParamInfo<T>& p) const {
        return std::string(p.param.name);
    }
};
