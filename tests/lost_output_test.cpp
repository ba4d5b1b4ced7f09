// Output that the system does not take is never reported as success: the
// run names it on standard error, once, and ends with status 2 after a
// result or a range error, 1 after invalid input.
#include <gtest/gtest.h>

#include <cerrno>
#include <ostream>
#include <string>
#include <vector>

#include "expected_output.h"
#include "program_run.h"

namespace {

struct LostOutputCase {
  const char* name;
  StandardOutput output;
  std::string input;
  int status;
  int error;  // the errno behind the reason
};

void PrintTo(const LostOutputCase& testCase, std::ostream* output) { *output << testCase.name; }

class LostOutput : public testing::TestWithParam<LostOutputCase> {};

TEST_P(LostOutput, IsNamedOnStandardErrorAndNotReportedAsSuccess) {
  const ProgramRun run = runSilnia(GetParam().input, RunSetup{"", GetParam().output});

  EXPECT_EQ(run.exitStatus, GetParam().status);
  const std::string head = expected::lostOutputHead();
  const std::string lineEnd = withPlatformLineEnds("\n");
  ASSERT_GT(run.standardError.size(), head.size() + lineEnd.size()) << run.standardError;
  EXPECT_EQ(run.standardError.substr(0, head.size()), head);
  const std::string reason = run.standardError.substr(
      head.size(), run.standardError.size() - head.size() - lineEnd.size());
  EXPECT_EQ(run.standardError.substr(head.size() + reason.size()), lineEnd);
  EXPECT_EQ(reason.find('\n'), std::string::npos) << "one line only";
  const std::string systemWords = systemReason(GetParam().error);
  if (!systemWords.empty()) {
    EXPECT_EQ(reason, systemWords);
  }
}

std::vector<LostOutputCase> casesThisPlatformCanSetUp() {
  const std::vector<LostOutputCase> all{
      {"FullDeviceAfterResult", StandardOutput::fullDevice, "5\n", 2, ENOSPC},
      {"ClosedOutputAfterRangeError", StandardOutput::closed, "34\n", 2, EBADF},
      {"ReaderGoneAfterResult", StandardOutput::readerGoneSigpipeIgnored, "5\n", 2, EPIPE},
      {"ReaderGoneAfterInvalidInput", StandardOutput::readerGoneSigpipeIgnored, "abc\n", 1, EPIPE},
  };
  std::vector<LostOutputCase> possible;
  for (const LostOutputCase& testCase : all) {
    if (canSetUp(testCase.output)) {
      possible.push_back(testCase);
    }
  }
  return possible;
}

INSTANTIATE_TEST_SUITE_P(Faults,
                         LostOutput,
                         testing::ValuesIn(casesThisPlatformCanSetUp()),
                         [](const testing::TestParamInfo<LostOutputCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
