// A row of a table of cases that carries its own name, so that googletest
// shows the name, not the row's bytes, and names the row's test after it.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

// The base of a row: struct Row : NamedCase<Row> { ... }, written
// Row{{"Name"}, ...}, the braces for the base. A friend that takes the row
// itself, not the base, is found by argument-dependent lookup and beats
// googletest's own PrintTo template, which a PrintTo of the base would not.
template <typename Case>
struct NamedCase {
  const char* name;

  friend void PrintTo(const Case& testCase, std::ostream* output) { *output << testCase.name; }
};

// The test-name generator for INSTANTIATE_TEST_SUITE_P: the row's name.
struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

inline constexpr CaseName caseName{};
