// A terminal's line is waited for in the system. Where the system refuses
// that wait, the run does not go on as if bytes had come: the line is
// invalid input, and the refusal is named as the read's cause.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <string>

#include "emulation.h"
#include "expected_output.h"
#include "terminal_session.h"

namespace {

TEST(TerminalLineWait, RefusedEndsTheRunAsAFailedRead) {
  if (!testEmulator().empty()) {
    GTEST_SKIP() << "under an emulator, strace injects into its own host calls";
  }
  terminal::TerminalSession session{terminal::underStrace(
      {"-P", "{terminal}", "-e", "trace=poll,ppoll", "-e", "inject=poll,ppoll:error=ENOMEM"},
      terminal::ownSession())};
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(session.fullTranscript(),
            expected::terminalForm(expected::invalidInputRun() +
                                   expected::readErrorLine("brak pamięci")));
}

}  // namespace
