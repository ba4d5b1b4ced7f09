// Whose the terminal's settings are during the key wait. After a stop that
// the run lets in, what it finds when it is continued is the terminal's
// own, taken whole; a SIGSTOP it cannot see, so at fg it takes its key mode
// again over what was changed meanwhile. Outside the foreground it changes
// the terminal only where it still holds exactly the run's key mode, so a
// program that has set the terminal for itself keeps what it set; and it
// looks at the foreground every 200 ms.
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "named_case.h"
#include "terminal_dialogue.h"
#include "terminal_session.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal;

// `stty icanon` typed at a shell that left the wait's settings on.
termios withLineEditing(termios settings) {
  settings.c_lflag |= ICANON;
  return settings;
}

// `stty -echo`.
termios withoutEcho(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  return settings;
}

// What a password prompt such as getpass sets for itself: line editing on,
// echo and the signal keys off.
termios asAPasswordPromptSetsIt(termios settings) {
  settings.c_lflag |= ICANON;
  settings.c_lflag &= ~static_cast<tcflag_t>(ECHO | ISIG);
  return settings;
}

termios unchanged(termios settings) { return settings; }

struct ChangeWhileStopped : NamedCase<ChangeWhileStopped> {
  int stopSignal;  // sent with kill
  SessionStart start;
  // Made on the settings that the stop left, in one of the run's four
  // fields only.
  termios (*change)(termios);
  // Whether the change stays at the end; otherwise the run gives back its
  // four fields from before it, which are all the change touched.
  bool takenWhole;
};

class TerminalChangeWhileStopped : public testing::TestWithParam<ChangeWhileStopped> {};

// A stop that the run lets in gives the settings back first, so a change
// made while it is stopped is the terminal's own. A SIGSTOP leaves the
// run's key mode on, so the change is one made over key mode: at fg the run
// takes its key mode again over it, and at the end gives back its four
// fields from before, `stty icanon -echo` made while stopped ending as
// `icanon echo`.
TEST_P(TerminalChangeWhileStopped, IsTakenWholeOnlyAfterAStopTheRunLetsIn) {
  const ChangeWhileStopped& row = GetParam();
  TerminalSession session{row.start};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const termios keyMode = session.settings();
  ASSERT_TRUE(session.signal(row.stopSignal));
  ASSERT_TRUE(stoppedBy(session.nextChange(), row.stopSignal));
  const termios changed = row.change(session.settings());
  session.changeSettings(changed);
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitForSettings(keyMode));
  pressKeyAndExpectCleanEnd(session, row.takenWhole ? changed : session.settingsAtStart());
}

INSTANTIATE_TEST_SUITE_P(
    Stops,
    TerminalChangeWhileStopped,
    testing::Values(
        ChangeWhileStopped{{"SigstopThenLineEditingUnderDash"},
                           SIGSTOP,
                           underShellLeavingSettings(),
                           withLineEditing,
                           false},
        ChangeWhileStopped{{"SigstopThenEchoOffUnderBash"},
                           SIGSTOP,
                           underShellRestoringSettings(),
                           withoutEcho,
                           false},
        ChangeWhileStopped{
            {"SigtstpThenEchoOff"}, SIGTSTP, underShellLeavingSettings(), withoutEcho, true},
        ChangeWhileStopped{
            {"SigttinThenEchoOff"}, SIGTTIN, underShellLeavingSettings(), withoutEcho, true},
        ChangeWhileStopped{
            {"SigttouThenEchoOff"}, SIGTTOU, underShellLeavingSettings(), withoutEcho, true}),
    caseName);

struct ChangeAfterSigstop : NamedCase<ChangeAfterSigstop> {
  // Made from outside on the run's key mode, while the shell holds the
  // foreground.
  termios (*change)(termios);
  // What the terminal holds once kill %1 has ended the run.
  bool givenBack;
};

class TerminalKilledAfterSigstop : public testing::TestWithParam<ChangeAfterSigstop> {};

// Under a shell that leaves the settings as the stopped job left them, the
// run ended by kill %1 after a SIGSTOP puts its settings back only where
// the terminal still holds exactly its key mode. A program that has set the
// terminal since keeps what it set: a password prompt stays without echo,
// and another change of any setting leaves the wait's line editing and echo
// off.
TEST_P(TerminalKilledAfterSigstop, GivesTheSettingsBackOnlyOverItsExactKeyMode) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const termios changed = GetParam().change(session.settings());
  ASSERT_TRUE(session.signal(SIGSTOP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGSTOP));
  session.changeSettings(changed);

  session.tellShell(shell::terminate);

  const int status = session.nextChange();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(
      sameSettings(session.settings(), GetParam().givenBack ? session.settingsAtStart() : changed));
}

INSTANTIATE_TEST_SUITE_P(Changes,
                         TerminalKilledAfterSigstop,
                         testing::Values(ChangeAfterSigstop{{"Nothing"}, unchanged, true},
                                         ChangeAfterSigstop{{"EraseKey"}, withOtherEraseKey, false},
                                         ChangeAfterSigstop{
                                             {"PasswordPrompt"}, asAPasswordPromptSetsIt, false}),
                         caseName);

// The same with bg: the run stops by SIGTTIN with the change and the wait's
// line editing and echo left on the terminal. At fg it takes its key mode
// again over the change, and at the end gives back its four fields from
// before, so the change stays.
TEST(TerminalJobControl, BackgroundAfterSigstopAndAnOutsideChangeLeavesTheTerminalAlone) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const termios keyMode = session.settings();
  ASSERT_TRUE(session.signal(SIGSTOP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGSTOP));
  session.changeSettings(withOtherEraseKey(keyMode));

  session.tellShell(shell::background);

  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTTIN));
  EXPECT_TRUE(sameSettings(session.settings(), withOtherEraseKey(keyMode)));
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitForEchoOff());
  pressKeyAndExpectCleanEnd(session, withOtherEraseKey(session.settingsAtStart()));
}

// The times the program has gone to sleep so far, as /proc counts them.
long sleepsOf(pid_t program) {
  std::ifstream status{"/proc/" + std::to_string(program) + "/status"};
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    if (line.compare(0, key.size(), key) == 0) {
      return std::stol(line.substr(key.size()));
    }
  }
  return -1;
}

struct ForegroundLook : NamedCase<ForegroundLook> {
  bool anotherGroupHoldsIt;
};

class TerminalForegroundLook : public testing::TestWithParam<ForegroundLook> {};

// With nothing typed, the wait wakes only to look at the foreground, every
// 200 ms: ten times in two seconds, whoever holds the foreground. The
// bounds leave room for a loaded machine, and none for a look twice or half
// as often.
TEST_P(TerminalForegroundLook, ComesEvery200Milliseconds) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  if (GetParam().anotherGroupHoldsIt) {
    session.tellShell(shell::otherGroupTakesTerminal);
    ASSERT_TRUE(session.waitForOtherForeground());
    ASSERT_TRUE(session.waitForSettings(session.settingsAtStart()));
  }
  const long before = sleepsOf(session.pid());
  std::this_thread::sleep_for(2s);
  const long sleeps = sleepsOf(session.pid()) - before;
  ASSERT_GE(before, 0);
  EXPECT_GE(sleeps, 7) << sleeps << " sleeps in 2 s";
  EXPECT_LE(sleeps, 14) << sleeps << " sleeps in 2 s";
  if (GetParam().anotherGroupHoldsIt) {
    session.tellShell(shell::otherGroupEnds);
    session.tellShell(shell::foreground);
  }
  ASSERT_TRUE(session.waitForEchoOff());
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

INSTANTIATE_TEST_SUITE_P(Holders,
                         TerminalForegroundLook,
                         testing::Values(ForegroundLook{{"TheRun"}, false},
                                         ForegroundLook{{"AnotherGroup"}, true}),
                         caseName);

// Another group takes the foreground while the terminal holds the run's
// exact key mode, as after a helper's `stty -echo`: the run's first look
// undoes it. Key mode that the helper sets after that look is its own and
// stays while it holds the foreground; found again once the foreground is
// back, it is the run's, and is undone at the end.
TEST(TerminalOtherForeground, UndoesTheRunsKeyModeAtTheFirstLookOnly) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const termios keyMode = session.settings();
  session.tellShell(shell::otherGroupTakesTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  ASSERT_TRUE(session.waitForSettings(session.settingsAtStart()));

  session.changeSettings(keyMode);

  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(sameSettings(session.settings(), keyMode));
  session.tellShell(shell::otherGroupEnds);
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitForEchoOff());
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

}  // namespace
