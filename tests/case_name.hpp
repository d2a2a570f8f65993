// The test name of a row of a case table: its `name`. Every table's row type has one, so a
// parameterised suite names its tests after the rows.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace datesrt::test {

template <class Case> std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    return info.param.name;
}

} // namespace datesrt::test
