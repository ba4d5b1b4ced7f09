// A wait for standard input or standard output left non-blocking sleeps in
// the system: seconds of it cost next to no CPU time.
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

struct IdleWaitCase : NamedCase<IdleWaitCase> {
  RunSetup setup;
};

// The CPU time of the children this process has waited for, so far.
std::chrono::microseconds childrenCpuTime() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto seconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec;
  const auto microseconds = usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  return std::chrono::seconds(seconds) + std::chrono::microseconds(microseconds);
}

class IdleWait : public testing::TestWithParam<IdleWaitCase> {};

// The run is a child of its own, and the only one waited for in between.
TEST_P(IdleWait, CostsNextToNoCpuTime) {
  const auto before = childrenCpuTime();
  const ProgramRun run = runSilnia("5\n", GetParam().setup);
  const auto used = childrenCpuTime() - before;
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, expected::resultRun("5", "120"));
  EXPECT_GE(run.duration, 3s);
  EXPECT_LT(used, 100ms);
}

// The line comes 1.5 s after the start, the key 1.5 s after the output.
RunSetup withLateLineAndKey(RunSetup setup) {
  setup.inputDelay = 1500ms;
  setup.laterInput = "k";
  setup.laterInputAfterOutput = expected::resultRun("5", "120");
  setup.laterInputDelay = 1500ms;
  return setup;
}

RunSetup lateLineAndKey() {
  RunSetup setup;
  setup.inputNonBlocking = true;
  return withLateLineAndKey(setup);
}

// The reader starts only once the input is written; the key comes later
// still, from a pipe left blocking.
RunSetup lateReaderOfAFullOutput() {
  RunSetup setup;
  setup.outputFullAndNonBlocking = true;
  return withLateLineAndKey(setup);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         IdleWait,
                         testing::Values(IdleWaitCase{{"NonBlockingInputWithALateLineAndKey"},
                                                      lateLineAndKey()},
                                         IdleWaitCase{{"FullNonBlockingOutputWithALateReader"},
                                                      lateReaderOfAFullOutput()}),
                         caseName);

}  // namespace
