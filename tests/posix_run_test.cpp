// What only a POSIX run through pipes shows: the byte after the line stands
// for the key, so a run ends as soon as it arrives and waits while it has
// not; and SIGPIPE at its default action ends a run whose reader has gone.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>

#include "expected_output.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

TEST(PipeKeyWait, ByteAfterTheLineEndsTheRunWhileInputIsStillOpen) {
  const ProgramRun run = runSilnia("5\nq", RunSetup{"", StandardOutput::pipe, 10s});
  EXPECT_TRUE(run.endedWhileInputOpen);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, expected::resultRun("5", "120"));
}

TEST(PipeKeyWait, WithoutAByteAfterTheLineTheRunWaits) {
  const ProgramRun run = runSilnia("5\n", RunSetup{"", StandardOutput::pipe, 1s});
  EXPECT_FALSE(run.endedWhileInputOpen);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, expected::resultRun("5", "120"));
}

TEST(PipeKeyWait, ByteAfterAVeryLongLineEndsTheRun) {
  const ProgramRun run =
      runSilnia(std::string(300000, '0') + "7\nq", RunSetup{"", StandardOutput::pipe, 10s});
  EXPECT_TRUE(run.endedWhileInputOpen);
  EXPECT_EQ(run.standardOutput, expected::resultRun("7", "5040"));
}

TEST(LostOutputSigpipe, EndsTheRunBySigpipeWithNothingOnStandardError) {
  const ProgramRun run = runSilnia("5\n", RunSetup{"", StandardOutput::readerGoneSigpipeDefault});
  EXPECT_EQ(run.exitStatus, 128 + SIGPIPE);
  EXPECT_EQ(run.standardError, "");
}

}  // namespace
