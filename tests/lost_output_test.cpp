// Output that the system does not take, up to the close of standard output,
// is never reported as success: the run names it on standard error in one
// line, and ends with status 2 after a result or a range error, 1 after
// invalid input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

struct LostOutputCase : NamedCase<LostOutputCase> {
  StandardOutput output;
  std::string input;
  int status;
  std::string reason;  // in UTF-8
};

class LostOutput : public testing::TestWithParam<LostOutputCase> {};

// Windows gives a read-only handle the same error as any denied access.
#ifdef _WIN32
const char* const readOnlyReason = "odmowa dostępu";
#else
const char* const readOnlyReason = "standardowe wyjście jest otwarte tylko do odczytu";
#endif

TEST_P(LostOutput, IsNamedOnStandardErrorAndNotReportedAsSuccess) {
  const ProgramRun run = runSilnia(GetParam().input, RunSetup{"", GetParam().output});

  EXPECT_EQ(run.exitStatus, GetParam().status);
  EXPECT_EQ(run.standardError, withPlatformLineEnds(expected::lostOutputLine(GetParam().reason)));
}

std::vector<LostOutputCase> casesThisPlatformCanSetUp() {
  const std::vector<LostOutputCase> all{
      {{"FullDeviceAfterResult"},
       StandardOutput::fullDevice,
       "5\n",
       2,
       "brak miejsca na urządzeniu"},
      {{"ClosedOutputAfterRangeError"},
       StandardOutput::closed,
       "34\n",
       2,
       "standardowe wyjście jest zamknięte"},
      {{"ReaderGoneAfterResult"},
       StandardOutput::readerGoneSigpipeIgnored,
       "5\n",
       2,
       "przerwany potok"},
      {{"ReaderGoneAfterInvalidInput"},
       StandardOutput::readerGoneSigpipeIgnored,
       "abc\n",
       1,
       "przerwany potok"},
      {{"ReadOnlyFileAfterResult"}, StandardOutput::readOnlyFile, "5\n", 2, readOnlyReason},
      {{"ReadOnlyFileAfterInvalidInput"}, StandardOutput::readOnlyFile, "abc\n", 1, readOnlyReason},
      {{"CloseFailsAfterResult"},
       StandardOutput::fileWhoseCloseFails,
       "5\n",
       2,
       "błąd wejścia/wyjścia"},
      {{"CloseFailsAfterInvalidInput"},
       StandardOutput::fileWhoseCloseFails,
       "abc\n",
       1,
       "błąd wejścia/wyjścia"},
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
                         caseName);

}  // namespace
