// A wait for a Windows pipe left non-blocking (PIPE_NOWAIT) sleeps between
// its looks: seconds of it cost next to no CPU time, as the run's CPU time
// shows, read by its parent.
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
  std::string input;
  RunSetup setup;
};

class WindowsIdleWait : public testing::TestWithParam<IdleWaitCase> {};

TEST_P(WindowsIdleWait, CostsNextToNoCpuTime) {
  const ProgramRun run = runSilnia(GetParam().input, GetParam().setup);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(expected::resultRun("5", "120")));
  EXPECT_GE(run.duration, 3s);
  EXPECT_LT(run.cpuTime.count(), std::chrono::microseconds(100ms).count()) << "microseconds";
}

// The line and the key come 3 s after the prompt.
RunSetup lateLineOnANonBlockingInput() {
  RunSetup setup;
  setup.inputNonBlocking = true;
  setup.inputHeldOpen = 10s;
  setup.laterInput = "5\nq";
  setup.laterInputAfterOutput = withPlatformLineEnds(expected::title() + expected::prompt());
  setup.laterInputDelay = 3s;
  return setup;
}

// A pipe of 64 bytes, which the title alone fills, read only after 3 s.
RunSetup nonBlockingOutputNobodyReads() {
  RunSetup setup;
  setup.outputNonBlocking = true;
  setup.outputPipeSize = 64;
  setup.outputReadDelay = 3s;
  return setup;
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    WindowsIdleWait,
    testing::Values(
        IdleWaitCase{{"NonBlockingInputWithALateLine"}, "", lateLineOnANonBlockingInput()},
        IdleWaitCase{{"NonBlockingOutputNobodyReads"}, "5\nq", nonBlockingOutputNobodyReads()}),
    caseName);

}  // namespace
