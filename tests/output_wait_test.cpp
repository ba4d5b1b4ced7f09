// A non-blocking standard output is waited on: a pipe that a parent left
// full and non-blocking, whose reader starts late, still gets the whole
// output, and the run ends with its own status.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

struct OutputWaitCase : NamedCase<OutputWaitCase> {
  std::string input;
  std::string output;
};

class FullNonBlockingOutput : public testing::TestWithParam<OutputWaitCase> {};

TEST_P(FullNonBlockingOutput, GetsTheWholeOutputOnceTheReaderStarts) {
  RunSetup setup;
  setup.outputFullAndNonBlocking = true;
  // The reader starts only after the input is written.
  setup.inputDelay = 1500ms;
  const ProgramRun run = runSilnia(GetParam().input, setup);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, GetParam().output);
  EXPECT_EQ(run.standardError, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    FullNonBlockingOutput,
    testing::Values(OutputWaitCase{{"Result"}, "5\nk", expected::resultRun("5", "120")},
                    OutputWaitCase{{"RangeError"}, "34\nk", expected::rangeErrorRun()}),
    caseName);

}  // namespace
