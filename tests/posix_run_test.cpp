// What only a POSIX run through pipes shows: the byte after the line stands
// for the key, so a run ends as soon as it arrives and waits while it has
// not, also where standard input was left non-blocking; and SIGPIPE at its
// default action ends a run whose reader has gone.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

struct PipeKeyWaitCase : NamedCase<PipeKeyWaitCase> {
  std::string input;
  std::chrono::milliseconds inputDelay;
  bool inputNonBlocking;
  std::chrono::milliseconds inputHeldOpen;
  bool endsWhileInputOpen;
  std::string output;
};

class PipeKeyWait : public testing::TestWithParam<PipeKeyWaitCase> {};

TEST_P(PipeKeyWait, EndsOnTheByteAfterTheLineAndOnlyThen) {
  RunSetup setup;
  setup.inputDelay = GetParam().inputDelay;
  setup.inputNonBlocking = GetParam().inputNonBlocking;
  setup.inputHeldOpen = GetParam().inputHeldOpen;
  const ProgramRun run = runSilnia(GetParam().input, setup);
  EXPECT_EQ(run.endedWhileInputOpen, GetParam().endsWhileInputOpen);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, GetParam().output);
  EXPECT_EQ(run.standardError, "");
}

// The delay lets a non-blocking read find nothing there yet.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PipeKeyWait,
    testing::Values(
        PipeKeyWaitCase{
            {"ByteAfterTheLine"}, "5\nq", 0ms, false, 10s, true, expected::resultRun("5", "120")},
        PipeKeyWaitCase{
            {"NoByteAfterTheLine"}, "5\n", 0ms, false, 1s, false, expected::resultRun("5", "120")},
        PipeKeyWaitCase{{"ByteAfterAVeryLongLine"},
                        std::string(300000, '0') + "7\nq",
                        0ms,
                        false,
                        10s,
                        true,
                        expected::resultRun("7", "5040")},
        PipeKeyWaitCase{{"NonBlockingLineAndByte"},
                        "5\nq",
                        300ms,
                        true,
                        10s,
                        true,
                        expected::resultRun("5", "120")},
        PipeKeyWaitCase{{"NonBlockingNoByteAfterTheLine"},
                        "5\n",
                        300ms,
                        true,
                        1s,
                        false,
                        expected::resultRun("5", "120")}),
    caseName);

TEST(LostOutputSigpipe, EndsTheRunBySigpipeWithNothingOnStandardError) {
  const ProgramRun run = runSilnia("5\n", RunSetup{"", StandardOutput::readerGoneSigpipeDefault});
  EXPECT_EQ(run.exitStatus, 128 + SIGPIPE);
  EXPECT_EQ(run.standardError, "");
}

}  // namespace
