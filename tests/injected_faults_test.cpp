// Calls of the program's own that fail on the way, made to fail by strace:
// each failure is named by its own cause.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "expected_output.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

// Standard output is a pipe left full and non-blocking, which the test
// reads only once the input is written: each write finds no room, and
// each wait for room fails. aarch64 has no poll call, only ppoll.
TEST(FailedOutputWait, IsNamedByTheWaitsOwnCause) {
  RunSetup setup;
  setup.outputFullAndNonBlocking = true;
  setup.inputDelay = 1500ms;
  setup.injections = {"poll,ppoll:error=ENOMEM"};
  const ProgramRun run = runSilnia("5\nk", setup);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError, expected::lostOutputLine("brak pamięci"));
}

}  // namespace
