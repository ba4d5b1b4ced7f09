// Signals that come together during the key wait: each handler only notes
// its signal, and the others wait while it runs, so that the run ends by
// the one the system delivers first.
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

#include "emulation.h"
#include "terminal_dialogue.h"
#include "terminal_session.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal;

constexpr auto patience = 10s;

// Two real-time signals pending at once, sent while strace holds the run
// outside its sleep, with every handled signal blocked: the sleep lets
// both in, and the lower-numbered is delivered first, as POSIX orders real-
// time signals.
TEST(KeyWaitSignals, TwoEndingSignalsTogetherEndTheRunByTheOneDeliveredFirst) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << "under an emulator, /proc and strace see its own host system calls";
  }
  TerminalSession session{
      underStrace({"-e", "trace=ioctl", "-e", "inject=ioctl:delay_exit=600000"}, ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  ASSERT_TRUE(session.waitUntilHeldInSystemCall({SYS_ioctl, STDIN_FILENO}, patience));
  ASSERT_TRUE(session.signal(SIGRTMIN + 1));
  ASSERT_TRUE(session.signal(SIGRTMIN));
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGRTMIN);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

}  // namespace
