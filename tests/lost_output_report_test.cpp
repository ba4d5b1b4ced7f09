// The end of a run whose output was lost: the line on standard error and
// the status the run ends with.
#include "lost_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "expected_output.h"

namespace {

struct EndingCase {
  const char* name;
  int status;
  std::optional<int> outputError;
  int endingStatus;
  std::string standardError;
};

void PrintTo(const EndingCase& testCase, std::ostream* output) { *output << testCase.name; }

class LostOutputReport : public testing::TestWithParam<EndingCase> {};

TEST_P(LostOutputReport, SaysWhyOnceAndEndsWithTheRightStatus) {
  std::ostringstream errors;
  EXPECT_EQ(reportLostOutput(GetParam().status, GetParam().outputError, errors),
            GetParam().endingStatus);
  EXPECT_EQ(errors.str(), GetParam().standardError);
}

std::string lineFor(int error) { return expected::lostOutputHead() + std::strerror(error) + "\n"; }

INSTANTIATE_TEST_SUITE_P(
    Endings,
    LostOutputReport,
    testing::Values(EndingCase{"SoundRun", 0, std::nullopt, 0, ""},
                    EndingCase{"SoundInvalidInput", 1, std::nullopt, 1, ""},
                    EndingCase{"LostAfterAnswer", 0, ENOSPC, 2, lineFor(ENOSPC)},
                    EndingCase{"LostAfterInvalidInput", 1, EPIPE, 1, lineFor(EPIPE)}),
    [](const testing::TestParamInfo<EndingCase>& info) { return std::string(info.param.name); });

// Standard error that fails too changes nothing of the status.
TEST(LostOutputReportOnFailingStandardError, KeepsTheStatus) {
  std::ostringstream errors;
  errors.setstate(std::ios::badbit);
  EXPECT_EQ(reportLostOutput(0, EBADF, errors), 2);
}

}  // namespace
