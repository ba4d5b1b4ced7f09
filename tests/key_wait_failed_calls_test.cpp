// The key wait where its system calls fail or the terminal goes away: a
// descriptor it could not get is never closed, a hang-up found in its look
// at the foreground ends it before it sleeps again, and a terminal that
// refuses key mode keeps what a user changed meanwhile.
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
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

// Where signalfd fails (EMFILE), the wait goes on without a descriptor for
// pending stops, and at its end closes none.
TEST(KeyWaitFailedCalls, WithoutADescriptorForStopsClosesNoneAtTheEnd) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  const TraceFile trace;
  TerminalSession session{underStrace(
      {"-o", trace.name(), "-e", "trace=signalfd4,close", "-e", "inject=signalfd4:error=EMFILE"},
      ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string calls = trace.text();
  ASSERT_NE(calls.find("EMFILE"), std::string::npos) << calls;
  EXPECT_EQ(calls.find("close(-1)"), std::string::npos) << calls;
}

// The state letter of /proc's stat for the process: Z once it has ended
// and not yet been waited for.
char processState(pid_t process) {
  std::ifstream file{"/proc/" + std::to_string(process) + "/stat"};
  const std::string line{std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
  const std::size_t nameEnd = line.rfind(')');
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
}

// Whether the run ends before strace holds it in its next sleep.
bool endsBeforeItSleepsAgain(const TerminalSession& session) {
  const auto deadline = Clock::now() + patience;
  while (Clock::now() < deadline) {
    if (processState(session.pid()) == 'Z') {
      return true;
    }
    if (session.waitUntilHeldInSystemCall({SYS_ppoll}, 1ms)) {
      return false;
    }
  }
  return false;
}

// The terminal is hung up while the wait asks it for its foreground, after
// it found its session there: the failed answer means no foreground at
// all, and the wait ends as at the end of the input, without another look
// 200 ms later. SIGHUP is ignored, so that the hang-up's signal ends
// nothing by itself.
TEST(KeyWaitFailedCalls, HangUpFoundInTheLookAtTheForegroundEndsTheWaitAtOnce) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{underStrace({"-e",
                                       "trace=ioctl,ppoll",
                                       "-e",
                                       "inject=ioctl:delay_enter=500000",
                                       "-e",
                                       "inject=ppoll:delay_enter=2000000"},
                                      withSignalIgnored(SIGHUP, ownSession()))};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n");
  ASSERT_TRUE(session.waitUntilHeldInSystemCall({SYS_ioctl, STDIN_FILENO, TIOCGPGRP}, patience))
      << "never held in its look at the foreground";
  session.hangUp();
  EXPECT_TRUE(endsBeforeItSleepsAgain(session)) << "slept again after the hang-up";
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The terminal refuses key mode on every try, and meanwhile a user turns
// echo off from another terminal (stty -F): the run never held key mode,
// so it gives nothing back, and the user's change stays. The key comes as
// a line, since the terminal stays canonical; the line feed stays unread.
TEST(KeyWaitFailedCalls, TerminalThatRefusesKeyModeKeepsWhatAUserChanged) {
  TerminalSession session{withKeyModeRefused(ownSession())};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n");
  ASSERT_TRUE(session.readUntil(shownResultForFive()));
  // Two looks at least, each trying key mode.
  EXPECT_TRUE(session.unchangedFor(500ms));
  termios withoutEcho = session.settingsAtStart();
  withoutEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  session.changeSettings(withoutEcho);
  EXPECT_TRUE(session.unchangedFor(500ms));
  session.type("x\n");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), withoutEcho)) << "the user's change undone";
  EXPECT_EQ(session.unreadInput(), 1);
}

}  // namespace
