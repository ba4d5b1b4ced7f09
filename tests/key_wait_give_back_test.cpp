// The key wait gives the terminal its settings back in the narrow windows
// of its work: key mode that another group finds on entering the
// foreground is undone at once, settings that cannot be read at the end
// are given back whole, and a signal that comes while they go back after
// a fallback sleep still ends the run.
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <sstream>
#include <string>

#include "emulation.h"
#include "terminal_dialogue.h"
#include "terminal_session.h"
#include "trace_file.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal;
using Clock = std::chrono::steady_clock;

constexpr auto patience = 10s;

// Each call on the terminal is held long enough for a forked helper to
// take the foreground inside the hold; each sleep long enough to be seen.
constexpr std::chrono::milliseconds terminalCallHold{1000};
constexpr std::chrono::milliseconds sleepHold{1000};

std::string microseconds(std::chrono::milliseconds time) {
  return std::to_string(std::chrono::microseconds(time).count());
}

long millisecondsSince(Clock::time_point start) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Whether the terminal has its settings from before the run back by the
// time the run sleeps again, held by strace at the sleep's entry; nothing
// changes them while it is held there.
bool settingsBackBeforeTheNextSleep(const TerminalSession& session) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (sameSettings(session.settings(), session.settingsAtStart())) {
      return true;
    }
    if (session.waitUntilHeldInSystemCall({SYS_ppoll}, 1ms)) {
      return sameSettings(session.settings(), session.settingsAtStart());
    }
  }
  return false;
}

// The fields that a give-back of the wrong settings loses first.
std::string described(const termios& settings) {
  std::ostringstream text;
  text << std::hex << "iflag 0x" << settings.c_iflag << " oflag 0x" << settings.c_oflag
       << " cflag 0x" << settings.c_cflag << " lflag 0x" << settings.c_lflag;
  return text.str();
}

// Another group takes the foreground while the change into key mode is
// on its way, after the run's last look: the run finds it there once the
// change is made and undoes it at once, before it sleeps again.
TEST(KeyWaitGiveBack, KeyModeEnteredAsAnotherGroupTakesTheForegroundIsUndoneAtOnce) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{underStrace({"-e",
                                       "trace=ioctl,ppoll",
                                       "-e",
                                       "inject=ioctl:delay_enter=" + microseconds(terminalCallHold),
                                       "-e",
                                       "inject=ppoll:delay_enter=" + microseconds(sleepHold)},
                                      underShellLeavingSettings())};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n");
  ASSERT_TRUE(session.waitUntilHeldInSystemCall({SYS_ioctl, STDIN_FILENO, TCSETS}, patience))
      << "never held on its way into key mode";
  const auto heldSince = Clock::now();
  session.tellShell(shell::otherGroupTakesTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  ASSERT_LT(millisecondsSince(heldSince), terminalCallHold.count())
      << "the other group came after the hold";
  ASSERT_TRUE(session.waitForEchoOff()) << "key mode never entered";
  EXPECT_TRUE(settingsBackBeforeTheNextSleep(session))
      << "key mode left to the other group while the run sleeps";
  EXPECT_TRUE(session.waitForSettings(session.settingsAtStart()));
  ASSERT_TRUE(session.signal(SIGTERM));
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

// An idle wait changes the terminal's settings twice, into key mode and
// back, however often it looks at them meanwhile.
TEST(KeyWaitGiveBack, IdleWaitChangesTheSettingsOnlyIntoKeyModeAndBack) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  const TraceFile trace;
  TerminalSession session{underStrace({"-o", trace.name(), "-e", "trace=ioctl"}, ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  EXPECT_TRUE(session.unchangedFor(1s));
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(trace.count("TCSETS"), 2U) << trace.text();
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

// The terminal fails every look at its settings from the key on: the run
// cannot see what is there as it gives them back, and gives back all that
// it took, not what a failed look left.
TEST(KeyWaitGiveBack, SettingsThatCannotBeReadAtTheEndAreGivenBackWhole) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << "under an emulator, the preloaded library would be loaded into it";
  }
  TerminalSession session{withSettingsUnreadableAfterKey(ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5\r\n" + shownResultForFive());
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()))
      << "left " << described(session.settings()) << ", not "
      << described(session.settingsAtStart());
  EXPECT_EQ(session.unreadInput(), 0);
}

// Without memory for ppoll the wait sleeps the timed way, which lets the
// noted signals in only for the sleep. A SIGTERM that comes while the
// settings go back at the end, after the loop's last look, is not lost:
// the run ends by it.
TEST(KeyWaitGiveBack, SignalWhileTheSettingsGoBackAfterATimedSleepEndsTheRun) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{underStrace({"-e",
                                       "trace=ppoll,ioctl",
                                       "-e",
                                       "inject=ppoll:error=ENOMEM",
                                       "-e",
                                       "inject=ioctl:delay_exit=600000"},
                                      ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("x");
  ASSERT_TRUE(session.waitForEchoOn());
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_ioctl, patience));
  ASSERT_TRUE(session.signal(SIGTERM));
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

}  // namespace
