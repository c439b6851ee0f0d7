#pragma once

#include <gtest/gtest.h>

#include <string>

namespace korvanel::testing_support {

// Names the rows of a parameterised test after the `name` field of their case.
struct CaseName {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& row) const {
        return row.param.name;
    }
};

}  // namespace korvanel::testing_support
