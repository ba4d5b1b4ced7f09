// The program on a pseudo-terminal, as a user at a Linux terminal meets it:
// the prompt shows before anything is typed, the Polish letters are UTF-8,
// and the key wait takes one key without echo and leaves the terminal
// settings as they were, also when a signal ends the program during it,
// when job control or any other stop stops and continues it, when stops
// come in a burst, and when the terminal was left non-blocking.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulation.h"
#include "expected_output.h"
#include "manual_clock_file.h"
#include "named_case.h"
#include "program_run.h"
#include "terminal_dialogue.h"
#include "terminal_session.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal;

// The system call that the run sleeps in while it waits for its line.
#ifdef SYS_poll
constexpr long lineWaitCall = SYS_poll;
#else
constexpr long lineWaitCall = SYS_ppoll;
#endif

TEST(Terminal, ShowsTitleAndPromptInUtf8BeforeAnythingIsTyped) {
  TerminalSession session;
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  EXPECT_EQ(session.fullTranscript(), shownPrompt());
}

// A row of the tables that differ only in how the program is started.
struct NamedStart : NamedCase<NamedStart> {
  SessionStart start;
};

class TerminalKeyWait : public testing::TestWithParam<NamedStart> {};

TEST_P(TerminalKeyWait, TakesOneKeyWithoutEchoAndRestoresSettings) {
  TerminalSession session{GetParam().start};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  // Key mode: no line editing, no echo, a read for each byte; nothing else
  // of the settings changed.
  termios keyMode = session.settingsAtStart();
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  EXPECT_TRUE(sameSettings(session.settings(), keyMode));
  // An arrow key: three bytes for one key, none of them shown.
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart(), "\033[A");
}

// A terminal that is standard input without being the controlling one has
// no foreground to respect: the wait takes its key there all the same.
INSTANTIATE_TEST_SUITE_P(Starts,
                         TerminalKeyWait,
                         testing::Values(NamedStart{{"ControllingTerminal"}, ownSession()},
                                         NamedStart{{"TerminalThatIsNotTheControllingOne"},
                                                    withTerminalNotControlling(ownSession())}),
                         caseName);

// Left non-canonical by a launcher, the terminal gives the line and the key
// typed with it in one read: the byte after the line is the key, and the
// settings the run found are the ones it leaves.
TEST(Terminal, KeyReadWithTheLineEndsTheRunWithTheSettingsAsFound) {
  TerminalSession session{withNonCanonicalInput(ownSession())};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\nx");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Outside canonical mode the terminal echoes the line feed as ^J.
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5^Jx" + shownResultForFive());
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  EXPECT_EQ(session.unreadInput(), 0);
}

// The key that came with the line has its tail too: the rest of an arrow
// key that comes soon after is swallowed, not left for the shell.
TEST(Terminal, RestOfAKeyReadWithTheLineIsSwallowed) {
  TerminalSession session{withNonCanonicalInput(ownSession())};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n\033");
  std::this_thread::sleep_for(10ms);
  session.type("[A");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  session.type("\n");
  EXPECT_EQ(session.unreadLine(), "\n");
}

// Left non-canonical with MIN 0 and TIME 0, the terminal returns from a read
// at once while nothing is typed: the line is waited for all the same.
TEST(Terminal, LineIsWaitedForOnATerminalThatReadsNothingAtOnce) {
  TerminalSession session{withMinZeroTimeZero(ownSession())};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  EXPECT_TRUE(session.unchangedFor(300ms));
  session.type("7\n");
  const std::string shownResult =
      expected::terminalForm(expected::resultLine("7", "5040") + expected::closingNotice());
  ASSERT_TRUE(session.readUntil(shownResult));
  ASSERT_TRUE(session.waitForEchoOff());
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "7^J" + shownResult);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

// An idle wait sleeps: seconds of it cost next to no CPU time.
TEST(Terminal, IdleKeyWaitCostsNoCpuTime) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const std::chrono::milliseconds before = session.cpuTime();
  EXPECT_TRUE(session.unchangedFor(3s));
  EXPECT_LT(session.cpuTime() - before, 100ms);
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

// Left non-blocking, the terminal is still waited on, for the line and for
// the key.
TEST(Terminal, NonBlockingTerminalIsWaitedOnForTheLineAndTheKey) {
  TerminalSession session{withNonBlockingInput(ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  EXPECT_TRUE(session.unchangedFor(300ms));
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

// A key held down repeats about every 30 ms; the wait ends soon after its
// first byte all the same.
TEST(Terminal, HeldKeyEndsTheWaitWhileItStillRepeats) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  std::atomic<bool> stillRepeating{true};
  std::thread heldKey{[&session, &stillRepeating] {
    for (int repeat = 0; repeat < 100; ++repeat) {
      session.type("\n");
      std::this_thread::sleep_for(30ms);
    }
    stillRepeating = false;
  }};
  const int status = session.waitForEnd();
  const bool endedWhileRepeating = stillRepeating;
  heldKey.join();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(endedWhileRepeating);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

struct KeyTail : NamedCase<KeyTail> {
  std::string firstBytes;
  std::chrono::milliseconds pause;
  std::string laterBytes;
  std::string lineLeftForTheShell;  // after the shell's line feed
  // SIGCONT sent over and over during the pause, as fg or bg sends it to a
  // running job: each interrupts the wait for the rest of the key.
  bool continuedDuringThePause = false;
  // Typed after a second pause as long as the first, where not empty.
  std::string lastBytes{};
};

// Sends SIGCONT to the program about every millisecond for that long.
void continueOverAndOver(const TerminalSession& session, std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < end) {
    EXPECT_TRUE(session.signal(SIGCONT));
    std::this_thread::sleep_for(1ms);
  }
}

class TerminalKeyTail : public testing::TestWithParam<KeyTail> {};

// What comes soon after the key's first byte is part of the key and is
// swallowed; what comes long after it is typed for the shell and reaches
// it. A line feed after the run's end completes the shell's line.
TEST_P(TerminalKeyTail, SwallowsOnlyWhatComesSoonAfterTheKey) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type(GetParam().firstBytes);
  if (GetParam().continuedDuringThePause) {
    continueOverAndOver(session, GetParam().pause);
  } else {
    std::this_thread::sleep_for(GetParam().pause);
  }
  session.type(GetParam().laterBytes);
  if (!GetParam().lastBytes.empty()) {
    std::this_thread::sleep_for(GetParam().pause);
    session.type(GetParam().lastBytes);
  }
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  session.type("\n");
  EXPECT_EQ(session.unreadLine(), GetParam().lineLeftForTheShell);
}

// The tail lasts 50 ms: 10 ms falls well inside it, 500 ms well outside,
// also under the sanitizers' load.
INSTANTIATE_TEST_SUITE_P(
    Keys,
    TerminalKeyTail,
    testing::Values(KeyTail{{"RestOfAnArrowKeySoonAfterItsEscape"}, "\033", 10ms, "[A", "\n"},
                    KeyTail{{"ByteLongAfterTheKey"}, "x", 500ms, "y", "y\n"},
                    KeyTail{
                        {"RestOfAnArrowKeyAfterSignalsMeanwhile"}, "\033", 10ms, "[A", "\n", true},
                    KeyTail{{"ArrowKeyOneByteAtATime"}, "\033", 10ms, "[", "\n", false, "A"},
                    KeyTail{{"ByteSoonAfterAWholeKey"}, "x", 10ms, "y", "y\n"},
                    KeyTail{{"EscapeAloneOnceTheTailIsOver"}, "\033", 500ms, "y", "y\n"},
                    KeyTail{{"LeadByteAloneOnceTheTailIsOver"}, "\xc5", 500ms, "y", "y\n"}),
    caseName);

// Everything typed that nobody has read, once nothing more comes.
std::string everythingUnread(const TerminalSession& session) {
  std::string unread;
  for (std::string line = session.unreadLine(); !line.empty(); line = session.unreadLine()) {
    unread += line;
  }
  return unread;
}

struct TailEnd : NamedCase<TailEnd> {
  // Where the clock stands, from the end of the tail, when the rest of the
  // key comes.
  std::chrono::nanoseconds fromTheEnd;
  std::string lineLeftForTheShell;  // after the shell's line feed
};

class TerminalKeyTailEnd : public testing::TestWithParam<TailEnd> {};

// The clock stands still while the key's first byte comes, then the row
// moves it to the tail's end or a nanosecond either side of it and types
// the rest of the key: the tail is over once the clock reads its end.
TEST_P(TerminalKeyTailEnd, TakesTheRestOnlyBeforeTheClockReadsTheEnd) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << "under an emulator, the preloaded library would be loaded into it";
  }
  constexpr std::chrono::nanoseconds standing = 1000s;
  const ManualClockFile clock{standing};
  TerminalSession session{withManualClock(clock.name(), underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("\xc5");
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (session.unreadInput() != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  ASSERT_EQ(session.unreadInput(), 0) << "the key's first byte never read";
  // Time for the tail to start, at the standing time, after the read.
  std::this_thread::sleep_for(100ms);
  constexpr std::chrono::milliseconds tail{50};
  clock.set(standing + tail + GetParam().fromTheEnd);
  session.type("\x82");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  session.type("\n");
  EXPECT_EQ(everythingUnread(session), GetParam().lineLeftForTheShell);
}

INSTANTIATE_TEST_SUITE_P(Clocks,
                         TerminalKeyTailEnd,
                         testing::Values(TailEnd{{"OneNanosecondBeforeTheEnd"}, -1ns, "\n"},
                                         TailEnd{{"AtTheEnd"}, 0ns, "\x82\n"},
                                         TailEnd{{"OneNanosecondAfterTheEnd"}, 1ns, "\x82\n"}),
                         caseName);

struct TypedAtOnce : NamedCase<TypedAtOnce> {
  std::string typed;
  std::string leftForTheShell;  // with the shell's line feed after the run
};

class TerminalOneKey : public testing::TestWithParam<TypedAtOnce> {};

// The key is one key press, as PAUSE takes it: its own bytes, all of them,
// and nothing typed after it, which stays for the shell.
TEST_P(TerminalOneKey, LeavesWhatFollowsTheKeyForTheShell) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type(GetParam().typed);
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5\r\n" + shownResultForFive());
  session.type("\n");
  EXPECT_EQ(everythingUnread(session), GetParam().leftForTheShell);
}

INSTANTIATE_TEST_SUITE_P(
    Keys,
    TerminalOneKey,
    testing::Values(TypedAtOnce{{"ArrowKey"}, "\033[A", "\n"},
                    TypedAtOnce{{"PolishLetter"}, "\xc5\x82", "\n"},
                    TypedAtOnce{{"KeyAndACommand"}, "xls -l\n", "ls -l\n\n"},
                    TypedAtOnce{{"ArrowKeyAndACommand"}, "\033[Als\n", "ls\n\n"},
                    TypedAtOnce{{"PolishLetterAndACommand"}, "\xc5\x82ls\n", "ls\n\n"},
                    TypedAtOnce{{"TwoKeys"}, "xy", "y\n"}),
    caseName);

// A shell on the terminal after the run gets the command typed with the
// key, and runs it.
TEST(TerminalOneKey, CommandTypedWithTheKeyIsRunByTheShell) {
  TerminalSession session{runningShellCommand(R"("$1"; read -r command; eval "$command")")};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("xecho ran-$((6 * 7))\n");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.fullTranscript(),
            shownPrompt() + "5\r\n" + shownResultForFive() + "ran-42\r\n");
}

// for i in 1 2 3; do silnia; done, with every answer and every key typed
// at once: each run takes its own line and its own key.
TEST(TerminalOneKey, RunsInALoopEachTakeTheirOwnLineAndKey) {
  TerminalSession session{runningShellCommand(
      R"(for i in 1 2 3; do "$1" || exit; done; read -r command; echo "after: $command")")};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\nx7\ny3\nzend\n");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string& shown = session.fullTranscript();
  std::size_t position = 0;
  for (const std::string& result : {expected::resultLine("5", "120"),
                                    expected::resultLine("7", "5040"),
                                    expected::resultLine("3", "6"),
                                    std::string{"after: end\n"}}) {
    position = shown.find(expected::terminalForm(result), position);
    EXPECT_NE(position, std::string::npos) << "no " << result << " in order in " << shown;
  }
}

struct EndingSignal : NamedCase<EndingSignal> {
  int signalNumber;
  std::string typed;  // empty: sent with kill
};

class TerminalSignal : public testing::TestWithParam<EndingSignal> {};

TEST_P(TerminalSignal, EndsTheProgramAndRestoresSettings) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));

  if (GetParam().typed.empty()) {
    // qemu-user, for one, has no host signal for the last guest signals:
    // kill fails there with EINVAL, and nothing would come to wait for.
    if (!session.signal(GetParam().signalNumber)) {
      const int killError = errno;
      const std::string unsent = "this system cannot send signal " +
                                 std::to_string(GetParam().signalNumber) + ": kill fails with " +
                                 std::strerror(killError);
      if (!nativeRunUnderCi()) {
        GTEST_SKIP() << unsent;
      }
      FAIL() << unsent;
    }
  } else {
    session.type(GetParam().typed);
  }

  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), GetParam().signalNumber);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

// Every signal whose default action ends a program, a few of each kind:
// from the keyboard, from kill, the synchronous faults, and the real-time
// range.
INSTANTIATE_TEST_SUITE_P(Signals,
                         TerminalSignal,
                         testing::Values(EndingSignal{{"CtrlC"}, SIGINT, "\x03"},
                                         EndingSignal{{"CtrlBackslash"}, SIGQUIT, "\x1c"},
                                         EndingSignal{{"Terminate"}, SIGTERM, ""},
                                         EndingSignal{{"HangUp"}, SIGHUP, ""},
                                         EndingSignal{{"User1"}, SIGUSR1, ""},
                                         EndingSignal{{"User2"}, SIGUSR2, ""},
                                         EndingSignal{{"Alarm"}, SIGALRM, ""},
                                         EndingSignal{{"BrokenPipe"}, SIGPIPE, ""},
                                         EndingSignal{{"Abort"}, SIGABRT, ""},
                                         EndingSignal{{"CpuTimeLimit"}, SIGXCPU, ""},
                                         EndingSignal{{"SegmentationFault"}, SIGSEGV, ""},
                                         EndingSignal{{"BusError"}, SIGBUS, ""},
                                         EndingSignal{{"RealTimeFirst"}, SIGRTMIN, ""},
                                         EndingSignal{{"RealTimeLast"}, SIGRTMAX, ""}),
                         caseName);

// A real fault during the wait, not one sent with kill, cannot wait for
// the loop: its handler puts the settings back before the run ends by it.
TEST(TerminalFault, DuringTheWaitEndsTheRunWithTheSettingsBack) {
  TerminalSession session{withFaultInKeyWait(ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGSEGV);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

#ifdef __linux__
// The group of signals that only Linux has.
INSTANTIATE_TEST_SUITE_P(LinuxSignals,
                         TerminalSignal,
                         testing::Values(EndingSignal{{"PowerFailure"}, SIGPWR, ""},
                                         EndingSignal{{"StackFault"}, SIGSTKFLT, ""}),
                         caseName);
#endif

// The terminal as a user may leave it while the run is stopped.
void stopWithCtrlZ(TerminalSession& session) {
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("\x1a");
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
}

void continueAndPressKey(TerminalSession& session, const termios& settingsWhenContinued) {
  session.tellShell(shell::foreground);
  pressKeyAndExpectCleanEnd(session, settingsWhenContinued);
}

TEST(TerminalJobControl, CtrlZStopsTheRunWithTheSettingsAsBeforeTheWait) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

TEST(TerminalJobControl, ContinuedInTheForegroundWaitsForOneKeyWithoutEcho) {
  TerminalSession session{underShellRestoringSettings()};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  continueAndPressKey(session, session.settingsAtStart());
}

// Stopped, the terminal gets settings that differ from the program's.
void stopThenChangeSettings(TerminalSession& session, termios& changed) {
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  changed = withOtherEraseKey(session.settingsAtStart());
  session.changeSettings(changed);
}

TEST(TerminalJobControl, SettingChangedWhileStoppedIsTheOneRestoredAtTheEnd) {
  TerminalSession session{underShellRestoringSettings()};
  termios changed{};
  ASSERT_NO_FATAL_FAILURE(stopThenChangeSettings(session, changed));
  continueAndPressKey(session, changed);
}

// The run gave its settings back when it stopped, so what it finds when
// it is continued is the terminal's own, taken whole: also a change of one
// of the fields that key mode changes.
TEST(TerminalJobControl, LineEditingTurnedOffWhileStoppedIsRestoredAtTheEnd) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  termios changed = session.settingsAtStart();
  changed.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  session.changeSettings(changed);
  continueAndPressKey(session, changed);
}

TEST(TerminalJobControl, TerminatedWhileStoppedEndsBySigtermAndLeavesTheTerminalAlone) {
  TerminalSession session{underShellRestoringSettings()};
  termios shellSettings{};
  ASSERT_NO_FATAL_FAILURE(stopThenChangeSettings(session, shellSettings));

  session.tellShell(shell::terminate);

  const int status = session.nextChange();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(sameSettings(session.settings(), shellSettings));
}

// Under a shell that leaves the settings as the job left them, so that
// nothing but the program could change them.
class TerminalContinuedInTheBackground : public testing::TestWithParam<NamedStart> {};

// A continue ignored at the start is the program's to handle all the same.
TEST_P(TerminalContinuedInTheBackground, StopsBySigttinWithTheSettingsUntouched) {
  TerminalSession session{GetParam().start};
  termios shellSettings{};
  ASSERT_NO_FATAL_FAILURE(stopThenChangeSettings(session, shellSettings));

  session.tellShell(shell::background);

  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTTIN));
  EXPECT_TRUE(sameSettings(session.settings(), shellSettings));
  // Continued in the foreground, the wait handles SIGTTIN as before.
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitForEchoOff());
  EXPECT_TRUE(session.signal(SIGTTIN));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTTIN));
  EXPECT_TRUE(sameSettings(session.settings(), shellSettings));
  continueAndPressKey(session, shellSettings);
}

INSTANTIATE_TEST_SUITE_P(
    Starts,
    TerminalContinuedInTheBackground,
    testing::Values(NamedStart{{"UnderDash"}, underShellLeavingSettings()},
                    NamedStart{{"ContinueIgnoredAtTheStart"},
                               withSignalIgnored(SIGCONT, underShellLeavingSettings())}),
    caseName);

// Stopped by SIGTTIN in the background and continued with fg, the run
// takes its key mode again at once: a key typed in the moment after fg
// would otherwise be shown. The bound is far above the time it takes and
// below the 200 ms of the wait's next look.
TEST(TerminalJobControl, ContinuedWithFgAfterSigttinTakesItsKeyModeAtOnce) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  session.tellShell(shell::background);
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTTIN));
  session.tellShell(shell::foreground);
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (session.foregroundGroup() != session.pid() &&
         std::chrono::steady_clock::now() < deadline) {
  }
  const auto inTheForeground = std::chrono::steady_clock::now();
  while ((session.settings().c_lflag & ECHO) != 0 && std::chrono::steady_clock::now() < deadline) {
  }
  EXPECT_LT(std::chrono::steady_clock::now() - inTheForeground, 150ms);
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

// Where SIGTTIN cannot stop the run, continued in the background it waits
// for the foreground as one never continued does, without spinning, and
// takes its key after fg.
class TerminalCannotStopInTheBackground : public testing::TestWithParam<NamedStart> {};

TEST_P(TerminalCannotStopInTheBackground, WaitsForTheForeground) {
  TerminalSession session{GetParam().start};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  session.tellShell(shell::background);
  ASSERT_TRUE(session.waitForOtherForeground());
  const std::chrono::milliseconds before = session.cpuTime();
  EXPECT_TRUE(session.unchangedFor(1s));
  EXPECT_FALSE(session.isStopped());
  EXPECT_LT(session.cpuTime() - before, 100ms);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  continueAndPressKey(session, session.settingsAtStart());
}

// A SIGTTIN that the parent ignored or blocked stays so: the run is never
// stopped by it.
INSTANTIATE_TEST_SUITE_P(
    Starts,
    TerminalCannotStopInTheBackground,
    testing::Values(NamedStart{{"TerminalInputIgnored"},
                               withSignalIgnored(SIGTTIN, underShellLeavingSettings())},
                    NamedStart{{"TerminalInputBlocked"},
                               withSignalBlocked(SIGTTIN, underShellLeavingSettings())}),
    caseName);

// A continue is forgotten once the run finds itself in the foreground: a
// run stopped and continued with fg earlier is no background job when
// another group takes the foreground later, so it neither reads nor stops
// there, and takes its key once the foreground is back.
TEST(TerminalJobControl, ContinuedInTheForegroundEarlierWaitsOutAnotherGroup) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitForEchoOff());
  session.tellShell(shell::otherGroupHoldsTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  EXPECT_TRUE(session.unchangedFor(500ms));
  ASSERT_TRUE(session.waitForHelperDone());
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

// The settings a stop could not put back, because another process group
// owned the terminal then, are still the ones given back at the end.
TEST(TerminalJobControl, StopWhileAnotherGroupOwnsTheTerminalKeepsTheSettingsToGiveBack) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.tellShell(shell::otherGroupTakesTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  EXPECT_TRUE(session.signal(SIGTSTP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
  session.tellShell(shell::otherGroupEnds);
  continueAndPressKey(session, session.settingsAtStart());
}

// While another group holds the foreground, a stop sent to the run stops
// it at once, not at its next look at the foreground, 200 ms on. It is
// sent just after a look: the one that gives the settings back. The bound
// is far above the time it takes, also under qemu, and below that look.
TEST(TerminalJobControl, StopWhileAnotherGroupOwnsTheTerminalComesAtOnce) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.tellShell(shell::otherGroupTakesTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  ASSERT_TRUE(session.waitForSettings(session.settingsAtStart()));
  const auto sent = std::chrono::steady_clock::now();
  EXPECT_TRUE(session.signal(SIGTSTP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - sent);
  EXPECT_LT(took, 150ms) << "stopped " << took.count() << " ms after the signal";
  session.tellShell(shell::otherGroupEnds);
  continueAndPressKey(session, session.settingsAtStart());
}

// A stop the program cannot catch leaves the settings saved; a shell that
// puts its own back, changed while the run is stopped, has the last word.
TEST(TerminalJobControl, SettingChangedWhileStoppedBySigstopIsTheOneRestoredAtTheEnd) {
  TerminalSession session{underShellRestoringSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  EXPECT_TRUE(session.signal(SIGSTOP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGSTOP));
  const termios changed = withOtherEraseKey(session.settingsAtStart());
  session.changeSettings(changed);
  continueAndPressKey(session, changed);
}

// A terminal that an earlier program left raw, without line editing and
// echo, already looks like key mode: settings changed while the run is
// stopped are still the ones given back at the end. The run is seen asleep
// in its wait, since no change of echo shows it.
TEST(TerminalJobControl, SettingChangedWhileStoppedOnARawTerminalIsTheOneRestoredAtTheEnd) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{withRawInput(underShellRestoringSettings())};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n");
  ASSERT_TRUE(session.readUntil(shownResultForFive()));
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_ppoll, 10s));
  session.type("\x1a");
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
  const termios changed = withOtherEraseKey(session.settingsAtStart());
  session.changeSettings(changed);
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_ppoll, 10s));
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + shownResultForFive());
  EXPECT_TRUE(sameSettings(session.settings(), changed));
}

struct OtherStop : NamedCase<OtherStop> {
  int signalNumber;
  SessionStart start;
  int stops = 1;        // each but the last continued in the foreground
  int firstSignal = 0;  // the first stop's signal, where not signalNumber
};

class TerminalOtherStop : public testing::TestWithParam<OtherStop> {};

// A stop sent by kill. The one the program cannot catch is seen under a
// shell that puts its own settings on the terminal; the others under one
// that does not, so that only the program can have put them back. Either
// way fg must find the wait in key mode again, and a stop after that must
// put the settings back again.
TEST_P(TerminalOtherStop, StopsWithTheSettingsAsBeforeAndWaitsOnWhenContinued) {
  TerminalSession session{GetParam().start};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  for (int stop = 1; stop <= GetParam().stops; ++stop) {
    SCOPED_TRACE("stop " + std::to_string(stop));
    if (stop > 1) {
      session.tellShell(shell::foreground);
      ASSERT_TRUE(session.waitForEchoOff());
    }
    const int signalNumber =
        stop == 1 && GetParam().firstSignal != 0 ? GetParam().firstSignal : GetParam().signalNumber;
    EXPECT_TRUE(session.signal(signalNumber));
    ASSERT_TRUE(stoppedBy(session.nextChange(), signalNumber));
    EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  }
  continueAndPressKey(session, session.settingsAtStart());
}

INSTANTIATE_TEST_SUITE_P(
    Stops,
    TerminalOtherStop,
    testing::Values(
        OtherStop{{"StopUnderBash"}, SIGSTOP, underShellRestoringSettings()},
        OtherStop{{"TerminalOutputUnderDash"}, SIGTTOU, underShellLeavingSettings()},
        OtherStop{{"TerminalInputUnderDash"}, SIGTTIN, underShellLeavingSettings()},
        OtherStop{{"SecondTerminalStopUnderDash"}, SIGTSTP, underShellLeavingSettings(), 2},
        // A stop the handler has seen through must not leave it
        // deaf to the continue of a stop it cannot catch.
        OtherStop{{"StopAfterCtrlZUnderBash"}, SIGSTOP, underShellRestoringSettings(), 2, SIGTSTP}),
    caseName);

struct SignalWithoutEffect : NamedCase<SignalWithoutEffect> {
  SessionStart start;
  std::string typed;     // empty: the signal is sent with kill
  int signalNumber = 0;  // with kill
};

class TerminalSignalWithoutEffect : public testing::TestWithParam<SignalWithoutEffect> {};

// A signal that the run was started with ignored or blocked stays so, a
// stop or one that would end it; and where the run's process group is orphaned
// (started straight from a terminal emulator), the kernel discards Ctrl+Z.
// Either way the wait goes on in key mode.
TEST_P(TerminalSignalWithoutEffect, LeavesTheWaitInKeyMode) {
  TerminalSession session{GetParam().start};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  if (GetParam().typed.empty()) {
    EXPECT_TRUE(session.signal(GetParam().signalNumber));
  } else {
    session.type(GetParam().typed);
  }
  EXPECT_TRUE(session.unchangedFor(300ms));
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

INSTANTIATE_TEST_SUITE_P(
    Signals,
    TerminalSignalWithoutEffect,
    testing::Values(
        SignalWithoutEffect{{"TerminalOutputIgnored"},
                            withSignalIgnored(SIGTTOU, underShellLeavingSettings()),
                            "",
                            SIGTTOU},
        SignalWithoutEffect{{"TerminalInputIgnored"},
                            withSignalIgnored(SIGTTIN, underShellLeavingSettings()),
                            "",
                            SIGTTIN},
        SignalWithoutEffect{
            {"CtrlZIgnoredUnderBash"}, withCtrlZIgnored(underShellRestoringSettings()), "\x1a"},
        SignalWithoutEffect{{"CtrlZInAnOrphanedRun"}, ownSession(), "\x1a"},
        SignalWithoutEffect{{"HangUpIgnored"}, withSignalIgnored(SIGHUP, ownSession()), "", SIGHUP},
        SignalWithoutEffect{{"CtrlCIgnored"}, withSignalIgnored(SIGINT, ownSession()), "\x03"},
        SignalWithoutEffect{{"CtrlCBlocked"}, withSignalBlocked(SIGINT, ownSession()), "\x03"},
        SignalWithoutEffect{
            {"CtrlZBlocked"}, withSignalBlocked(SIGTSTP, underShellLeavingSettings()), "\x1a"}),
    caseName);

struct StopBurst : NamedCase<StopBurst> {
  SessionStart start;
  // Each stop followed at once by SIGCONT, as a user who stops the run and
  // continues it: the burst itself continues every stop it sends.
  bool continuedAtOnce = false;
  // One sender for each, all at once.
  std::vector<int> stops{SIGTSTP};
};

class TerminalStopBurst : public testing::TestWithParam<StopBurst> {};

constexpr int stopsInABurst = 3000;
constexpr int continuedStopsInABurst = 1000;
constexpr int runsOfABurst = 3;
constexpr int looksForTheHandler = 100000;

// The harness's shell continues in the foreground each stop it reports,
// except, where the senders continue their own stops, those stops: a run
// they stopped for good has lost a continue. A read in the background
// still stops a run that such a continue left there, by SIGTTIN.
bool continuedByTheHarness(bool stopsContinuedAtOnce, int status) {
  return !stopsContinuedAtOnce || stoppedBy(status, SIGTTIN);
}

// Follows the run's changes until nothing has changed for `quiet`; false if
// it ended meanwhile.
bool followStopsUntilQuiet(TerminalSession& session,
                           bool stopsContinuedAtOnce,
                           const std::atomic<bool>& sendersDone,
                           int& lastChange,
                           std::chrono::milliseconds quiet = 300ms) {
  for (;;) {
    if (session.unchangedFor(quiet)) {
      if (sendersDone) {
        return true;
      }
      continue;
    }
    const int status = session.nextChange();
    if (!WIFSTOPPED(status)) {
      ADD_FAILURE() << "the run ended meanwhile, status " << status;
      return false;
    }
    lastChange = status;
    if (continuedByTheHarness(stopsContinuedAtOnce, status)) {
      session.tellShell(shell::foreground);
    }
  }
}

// Echo back on shows the settings put back for the stop; the continue then
// comes while the stop is let in, or soon after. Once the wait is back in
// key mode, or the run has not come back to it, the next stop may come.
// False once the run has ended.
bool continueWhileTheStopIsPrepared(const TerminalSession& session, const ProgramSignals& program) {
  for (int look = 0; look < looksForTheHandler && (session.settings().c_lflag & ECHO) == 0;
       ++look) {
  }
  if (!program.send(SIGCONT)) {
    return false;
  }
  for (int look = 0; look < looksForTheHandler && (session.settings().c_lflag & ECHO) != 0;
       ++look) {
  }
  return true;
}

// Each sender takes the program's signals once, before it starts, and
// stops as soon as the run has ended: a stop sent then would reach no one
// of the row's, or, through a pid used again, another process.
std::vector<std::thread> startStopSenders(TerminalSession& session,
                                          const StopBurst& row,
                                          std::atomic<bool>& burstOver,
                                          std::atomic<int>& sendersLeft,
                                          int stopsEach = 0) {
  if (stopsEach == 0) {
    stopsEach = row.continuedAtOnce ? continuedStopsInABurst : stopsInABurst;
  }
  std::vector<std::thread> senders;
  for (const int stopSignal : row.stops) {
    senders.emplace_back([&session,
                          &row,
                          &burstOver,
                          &sendersLeft,
                          stopsEach,
                          stopSignal,
                          program = session.signalsToTheProgram()] {
      for (int stop = 0; stop < stopsEach && program.send(stopSignal); ++stop) {
        if (row.continuedAtOnce && !continueWhileTheStopIsPrepared(session, program)) {
          break;
        }
      }
      if (--sendersLeft == 0) {
        burstOver = true;
      }
    });
  }
  return senders;
}

// Returns once the burst is over and nothing has changed for a while.
int burstOfStops(TerminalSession& session, const StopBurst& row) {
  int lastChange = 0;
  std::atomic<bool> burstOver{false};
  std::atomic<int> sendersLeft{static_cast<int>(row.stops.size())};
  std::vector<std::thread> senders = startStopSenders(session, row, burstOver, sendersLeft);
  followStopsUntilQuiet(session, row.continuedAtOnce, burstOver, lastChange);
  for (std::thread& sender : senders) {
    sender.join();
  }
  return lastChange;
}

// A process of the row's own that counts the stops and continues it gets:
// a sender that signalled pid -1 or a pid used again would reach it.
class Bystander {
 public:
  Bystander() {
    std::array<int, 2> counts{};
    if (pipe(counts.data()) != 0) {
      throw std::runtime_error("no pipe for the bystander");
    }
    process = fork();
    if (process == 0) {
      countSignalsForever(counts[1]);
    }
    close(counts[1]);
    countsRead = counts[0];
    char ready = 0;
    if (read(countsRead, &ready, 1) != 1) {
      throw std::runtime_error("the bystander did not start");
    }
    fcntl(countsRead, F_SETFL, O_NONBLOCK);
  }
  Bystander(const Bystander&) = delete;
  Bystander& operator=(const Bystander&) = delete;
  ~Bystander() {
    kill(process, SIGKILL);
    waitpid(process, nullptr, 0);
    close(countsRead);
  }

  [[nodiscard]] int signalsReceived() const {
    std::this_thread::sleep_for(100ms);
    int received = 0;
    std::array<char, 256> bytes{};
    for (ssize_t count = 0; (count = read(countsRead, bytes.data(), bytes.size())) > 0;) {
      received += static_cast<int>(count);
    }
    return received;
  }

 private:
  static inline int countsWrite = -1;
  static void countSignal(int /*signalNumber*/) {
    const char received = 'S';
    [[maybe_unused]] const ssize_t written = write(countsWrite, &received, 1);
  }
  [[noreturn]] static void countSignalsForever(int counts) {
    countsWrite = counts;
    for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT}) {
      std::signal(number, countSignal);
    }
    const char ready = 'R';
    if (write(counts, &ready, 1) != 1) {
      _exit(1);
    }
    for (;;) {
      pause();
    }
  }

  pid_t process = -1;
  int countsRead = -1;
};

// No stop handler runs inside another, so the settings given back at the
// end are still the terminal's own, in every run; and a stop followed by a
// continue leaves the wait running.
TEST_P(TerminalStopBurst, LeavesTheSettingsAsBeforeAndEndsWithStatusZero) {
  for (int run = 1; run <= runsOfABurst; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    TerminalSession session{GetParam().start};
    ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
    const int lastChange = burstOfStops(session, GetParam());
    ASSERT_FALSE(session.isStopped())
        << "left stopped after its last continue; last change " << lastChange;
    pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Starts,
    TerminalStopBurst,
    testing::Values(
        StopBurst{{"OrphanedRun"}, ownSession()},
        StopBurst{{"ForegroundUnderDash"}, underShellLeavingSettings()},
        StopBurst{{"EachContinuedAtOnceUnderDash"}, underShellLeavingSettings(), true},
        StopBurst{
            {"TerminalOutputEachContinuedAtOnce"}, underShellLeavingSettings(), true, {SIGTTOU}},
        StopBurst{
            {"TerminalInputEachContinuedAtOnce"}, underShellLeavingSettings(), true, {SIGTTIN}},
        StopBurst{{"ThreeKindsFromThreeSendersEachContinuedAtOnce"},
                  underShellLeavingSettings(),
                  true,
                  {SIGTSTP, SIGTTOU, SIGTTIN}}),
    caseName);

// The run ended in the middle of a burst: the senders stop, and no signal
// of theirs reaches a process that the row did not start.
TEST(TerminalStopBurst, EndedMidwaySignalsNoOtherProcess) {
  const Bystander bystander;
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  std::atomic<bool> burstOver{false};
  std::atomic<int> sendersLeft{3};
  const StopBurst row{{"EndedMidway"}, ownSession(), false, {SIGTSTP, SIGTTIN, SIGCONT}};
  // More than the run lasts: only its end stops them.
  constexpr int stopsUntilTheEnd = 1000000;
  std::vector<std::thread> senders =
      startStopSenders(session, row, burstOver, sendersLeft, stopsUntilTheEnd);
  std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(session.signal(SIGKILL));
  const int status = session.waitForEnd();
  for (std::thread& sender : senders) {
    sender.join();
  }
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;
  EXPECT_EQ(bystander.signalsReceived(), 0);
}

enum class WhileHeld { nothing, keyTyped, terminated, stopped };

struct ForegroundHeld : NamedCase<ForegroundHeld> {
  WhileHeld meanwhile;
};

class TerminalForegroundHeld : public testing::TestWithParam<ForegroundHeld> {};

// Another process group takes the foreground during the wait and gives it
// back later. Meanwhile the run neither reads nor stops, and gives the
// terminal its own settings back; it sleeps, even with a key typed and
// unread. Once the helper is done, the terminal has the settings from
// before the run, however the run went on: it took the key typed
// meanwhile, it ended by SIGTERM, or it stopped, or it waited on, and,
// continued, it waits for a key again.
TEST_P(TerminalForegroundHeld, LeavesTheSettingsAsBeforeOnceTheForegroundIsBack) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.tellShell(shell::otherGroupHoldsTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  const WhileHeld meanwhile = GetParam().meanwhile;
  if (meanwhile == WhileHeld::keyTyped) {
    session.type("x");
  } else if (meanwhile != WhileHeld::nothing) {
    EXPECT_TRUE(session.signal(meanwhile == WhileHeld::terminated ? SIGTERM : SIGTSTP));
  }
  ASSERT_TRUE(session.waitForSettings(session.settingsAtStart()));
  if (meanwhile == WhileHeld::keyTyped || meanwhile == WhileHeld::nothing) {
    const std::chrono::milliseconds before = session.cpuTime();
    EXPECT_TRUE(session.unchangedFor(500ms));
    EXPECT_LT(session.cpuTime() - before, 100ms);
  }
  ASSERT_TRUE(session.waitForHelperDone());
  if (meanwhile == WhileHeld::nothing) {
    pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
    return;
  }
  const int status = session.nextChange();
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  if (meanwhile == WhileHeld::keyTyped) {
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5\r\n" + shownResultForFive());
  } else if (meanwhile == WhileHeld::terminated) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  } else {
    ASSERT_TRUE(stoppedBy(status, SIGTSTP)) << "status " << status;
    continueAndPressKey(session, session.settingsAtStart());
  }
}

INSTANTIATE_TEST_SUITE_P(Meanwhile,
                         TerminalForegroundHeld,
                         testing::Values(ForegroundHeld{{"Nothing"}, WhileHeld::nothing},
                                         ForegroundHeld{{"KeyTyped"}, WhileHeld::keyTyped},
                                         ForegroundHeld{{"Terminated"}, WhileHeld::terminated},
                                         ForegroundHeld{{"Stopped"}, WhileHeld::stopped}),
                         caseName);

termios withOtherLocalFlag(termios settings) {
  settings.c_lflag ^= ECHOCTL;
  return settings;
}

termios withOtherInterruptKey(termios settings) {
  settings.c_cc[VINTR] = settings.c_cc[VINTR] == '\x03' ? '\x19' : '\x03';
  return settings;
}

// Settings that are no longer exactly the run's key mode are another
// program's, which the run leaves alone while that program holds the
// foreground. The run had not given its own back, so at the end only its
// four fields (ICANON, ECHO, MIN, TIME) go back, and that program's change
// stays.
struct ForegroundChanged : NamedCase<ForegroundChanged> {
  char helper;
  termios (*change)(termios);
};

class TerminalForegroundChanged : public testing::TestWithParam<ForegroundChanged> {};

TEST_P(TerminalForegroundChanged, LeavesAnotherProgramsSettingsAloneWhileItHoldsTheForeground) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const termios keyMode = session.settings();
  session.tellShell(GetParam().helper);
  ASSERT_TRUE(session.waitForOtherForeground());
  const termios changed = session.settings();
  ASSERT_TRUE(sameSettings(changed, GetParam().change(keyMode)));
  EXPECT_TRUE(session.unchangedFor(600ms));
  EXPECT_TRUE(sameSettings(session.settings(), changed));
  ASSERT_TRUE(session.waitForHelperDone());
  pressKeyAndExpectCleanEnd(session, GetParam().change(session.settingsAtStart()));
}

INSTANTIATE_TEST_SUITE_P(
    Changes,
    TerminalForegroundChanged,
    testing::Values(ForegroundChanged{{"EraseKey"},
                                      shell::otherGroupChangesEraseKeyAndHoldsTerminal,
                                      withOtherEraseKey},
                    ForegroundChanged{{"LocalFlag"},
                                      shell::otherGroupChangesLocalFlagAndHoldsTerminal,
                                      withOtherLocalFlag},
                    ForegroundChanged{{"InterruptKey"},
                                      shell::otherGroupChangesInterruptKeyAndHoldsTerminal,
                                      withOtherInterruptKey}),
    caseName);

struct OutsideChange : NamedCase<OutsideChange> {
  termios (*change)(termios);
  // What the run gives back: the settings from before it, with the
  // outside change where it is not one of the run's four fields.
  termios (*expected)(termios);
};

termios withCanonicalInput(termios settings) {
  settings.c_lflag |= ICANON;
  return settings;
}

termios withEcho(termios settings) {
  settings.c_lflag |= ECHO;
  return settings;
}

termios unchanged(termios settings) { return settings; }

class TerminalOutsideChange : public testing::TestWithParam<OutsideChange> {};

// The terminal is changed from outside while it holds the run's key mode,
// as stty -F from another terminal does: the run takes its key mode again
// over the change, and at the end gives back only its own four fields.
TEST_P(TerminalOutsideChange, GivesBackOnlyTheRunsOwnFields) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const termios keyMode = session.settings();
  session.changeSettings(GetParam().change(keyMode));
  // Key mode again, over what the change left.
  const termios erase = withOtherEraseKey(keyMode);
  const bool eraseChanged = sameSettings(GetParam().change(keyMode), erase);
  ASSERT_TRUE(session.waitForSettings(eraseChanged ? erase : keyMode));
  pressKeyAndExpectCleanEnd(session, GetParam().expected(session.settingsAtStart()));
}

INSTANTIATE_TEST_SUITE_P(
    Changes,
    TerminalOutsideChange,
    testing::Values(OutsideChange{{"CanonicalInputTurnedOn"}, withCanonicalInput, unchanged},
                    OutsideChange{{"EchoTurnedOn"}, withEcho, unchanged},
                    OutsideChange{{"EraseKey"}, withOtherEraseKey, withOtherEraseKey}),
    caseName);

// A SIGSTOP, which the run cannot see, leaves its key mode on the terminal;
// continued in the background, the run gives the settings back before it
// stops by SIGTTIN, so that the shell's prompt echoes again.
TEST(TerminalJobControl, BackgroundAfterSigstopStopsBySigttinWithTheSettingsBack) {
  TerminalSession session{underShellLeavingSettings()};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  EXPECT_TRUE(session.signal(SIGSTOP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGSTOP));
  session.tellShell(shell::background);
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTTIN));
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  continueAndPressKey(session, session.settingsAtStart());
}

// With standard output a pipe that is full, the result waits to be
// written; the test knows the run is there when it sits in the write.
void answerFiveIntoAFullPipe(TerminalSession& session) {
  ASSERT_TRUE(session.waitUntilInSystemCall(lineWaitCall, 10s));
  ASSERT_NO_FATAL_FAILURE(session.fillOutputPipe());
  session.type("5\n");
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_write, 10s));
}

// The key ends the run with status 0, nothing left unread, and the
// terminal as it was before the run.
void pressKeyAfterAPipedResult(TerminalSession& session) {
  ASSERT_TRUE(session.waitForEchoOff());
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  EXPECT_EQ(session.unreadInput(), 0);
}

class TerminalContinuedBeforeTheWait : public testing::TestWithParam<NamedStart> {};

// Ctrl+Z stops the run while its result still waits in a full pipe, and
// bg continues it: by the time the output drains and the wait begins, the
// run is a background job, which stops by SIGTTIN with the shell's
// settings untouched; fg gives it the key.
TEST_P(TerminalContinuedBeforeTheWait, StopsBySigttinOnceItsOutputDrains) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{withOutputToHeldPipe(GetParam().start)};
  ASSERT_NO_FATAL_FAILURE(answerFiveIntoAFullPipe(session));
  session.type("\x1a");
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
  const termios shellSettings = session.settings();
  session.tellShell(shell::background);
  session.drainOutputPipe();
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTTIN));
  EXPECT_TRUE(sameSettings(session.settings(), shellSettings));
  session.tellShell(shell::foreground);
  pressKeyAfterAPipedResult(session);
}

INSTANTIATE_TEST_SUITE_P(Shells,
                         TerminalContinuedBeforeTheWait,
                         testing::Values(NamedStart{{"UnderDash"}, underShellLeavingSettings()},
                                         NamedStart{{"UnderBash"}, underShellRestoringSettings()},
                                         NamedStart{{"UnderALineEditingShell"},
                                                    underLineEditingShell()}),
                         caseName);

// A program of the run's own job holds the foreground when the wait
// begins: the run, never continued, neither reads nor stops nor touches
// the settings, and takes its key once the foreground is back.
TEST(TerminalJobControl, ForegroundHeldWhenTheWaitBeginsIsWaitedFor) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{withOutputToHeldPipe(underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(answerFiveIntoAFullPipe(session));
  session.tellShell(shell::otherGroupHoldsTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  session.drainOutputPipe();
  EXPECT_TRUE(session.unchangedFor(500ms));
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  ASSERT_TRUE(session.waitForHelperDone());
  pressKeyAfterAPipedResult(session);
}

enum class SleepFault { openFilesLimitLowered, pollOutOfMemory };
enum class AfterTheFault { key, ctrlC, terminated, ctrlZ };

struct FailedSleep : NamedCase<FailedSleep> {
  SleepFault fault;
  AfterTheFault then;
};

class TerminalFailedSleep : public testing::TestWithParam<FailedSleep> {};

SessionStart startFor(SleepFault fault) {
  if (fault == SleepFault::openFilesLimitLowered) {
    return underShellLeavingSettings();
  }
  return underStrace({"-e", "trace=ppoll", "-e", "inject=ppoll:error=ENOMEM"},
                     underShellLeavingSettings());
}

// The wait's sleep fails on every try: the open-files limit lowered to one
// during the wait makes ppoll refuse two descriptors, or ppoll has no
// memory. The wait falls back to a sleep that works, so it neither spins
// nor goes deaf: a key, Ctrl+C, SIGTERM and Ctrl+Z act as ever, each with
// the settings back.
TEST_P(TerminalFailedSleep, NeitherSpinsNorMissesWhatComes) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{startFor(GetParam().fault)};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  if (GetParam().fault == SleepFault::openFilesLimitLowered) {
    const rlimit oneFile{1, 1024};
    ASSERT_EQ(prlimit(session.pid(), RLIMIT_NOFILE, &oneFile, nullptr), 0) << std::strerror(errno);
  }
  const std::chrono::milliseconds before = session.cpuTime();
  EXPECT_TRUE(session.unchangedFor(3s));
  EXPECT_LT(session.cpuTime() - before, 300ms);
#ifdef SILNIA_SANITIZED
  // The sanitizers check memory through a pipe of their own, which one
  // descriptor leaves no room for; the wait keeps the sleep it fell back
  // to all the same, since a failed sleep is never tried again.
  if (GetParam().fault == SleepFault::openFilesLimitLowered) {
    const rlimit enoughFiles{64, 1024};
    ASSERT_EQ(prlimit(session.pid(), RLIMIT_NOFILE, &enoughFiles, nullptr), 0);
  }
#endif
  const AfterTheFault then = GetParam().then;
  if (then == AfterTheFault::key) {
    pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
    return;
  }
  if (then == AfterTheFault::ctrlZ) {
    session.type("\x1a");
    ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
    EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
    continueAndPressKey(session, session.settingsAtStart());
    return;
  }
  const int signalNumber = then == AfterTheFault::ctrlC ? SIGINT : SIGTERM;
  if (then == AfterTheFault::ctrlC) {
    session.type("\x03");
  } else {
    EXPECT_TRUE(session.signal(SIGTERM));
  }
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), signalNumber);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

INSTANTIATE_TEST_SUITE_P(
    Faults,
    TerminalFailedSleep,
    testing::Values(
        FailedSleep{{"OpenFilesLimitLoweredThenKey"},
                    SleepFault::openFilesLimitLowered,
                    AfterTheFault::key},
        FailedSleep{{"OpenFilesLimitLoweredThenCtrlC"},
                    SleepFault::openFilesLimitLowered,
                    AfterTheFault::ctrlC},
        FailedSleep{{"OpenFilesLimitLoweredThenSigterm"},
                    SleepFault::openFilesLimitLowered,
                    AfterTheFault::terminated},
        FailedSleep{{"OpenFilesLimitLoweredThenCtrlZ"},
                    SleepFault::openFilesLimitLowered,
                    AfterTheFault::ctrlZ},
        FailedSleep{{"PollOutOfMemoryThenKey"}, SleepFault::pollOutOfMemory, AfterTheFault::key},
        FailedSleep{
            {"PollOutOfMemoryThenCtrlC"}, SleepFault::pollOutOfMemory, AfterTheFault::ctrlC},
        FailedSleep{
            {"PollOutOfMemoryThenSigterm"}, SleepFault::pollOutOfMemory, AfterTheFault::terminated},
        FailedSleep{
            {"PollOutOfMemoryThenCtrlZ"}, SleepFault::pollOutOfMemory, AfterTheFault::ctrlZ}),
    caseName);

struct FaultOnly : NamedCase<FaultOnly> {
  SleepFault fault;
};

class TerminalFailedSleepOutsideTheForeground : public testing::TestWithParam<FaultOnly> {};

// The sleep the wait fell back to does not watch the terminal while
// another group holds the foreground: a line typed meanwhile would keep it
// readable, and every turn would find it so. Its first byte is the key
// once the foreground is back, and its line feed stays for the shell.
TEST_P(TerminalFailedSleepOutsideTheForeground, KeyTypedMeanwhileCostsNoCpuTime) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{startFor(GetParam().fault)};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  if (GetParam().fault == SleepFault::openFilesLimitLowered) {
    const rlimit oneFile{1, 1024};
    ASSERT_EQ(prlimit(session.pid(), RLIMIT_NOFILE, &oneFile, nullptr), 0) << std::strerror(errno);
  }
  // A look in the foreground first, which finds the sleep failing.
  std::this_thread::sleep_for(300ms);
  session.tellShell(shell::otherGroupHoldsTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  ASSERT_TRUE(session.waitForSettings(session.settingsAtStart()));
  session.type("x\n");
  const std::chrono::milliseconds before = session.cpuTime();
  std::this_thread::sleep_for(1s);
  EXPECT_LT(session.cpuTime() - before, 300ms);
  ASSERT_TRUE(session.waitForHelperDone());
#ifdef SILNIA_SANITIZED
  if (GetParam().fault == SleepFault::openFilesLimitLowered) {
    const rlimit enoughFiles{64, 1024};
    ASSERT_EQ(prlimit(session.pid(), RLIMIT_NOFILE, &enoughFiles, nullptr), 0);
  }
#endif
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  EXPECT_EQ(session.unreadLine(), "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Faults,
    TerminalFailedSleepOutsideTheForeground,
    testing::Values(FaultOnly{{"OpenFilesLimitLowered"}, SleepFault::openFilesLimitLowered},
                    FaultOnly{{"PollOutOfMemory"}, SleepFault::pollOutOfMemory}),
    caseName);

// Where no sleep works at all, the wait ends at once as at the end of the
// input, without a key, with the settings back and status 0.
TEST(TerminalFailedSleep, NoSleepThatWorksEndsTheWait) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{underStrace({"-e",
                                       "trace=ppoll,clock_nanosleep,nanosleep",
                                       "-e",
                                       "inject=ppoll:error=ENOMEM",
                                       "-e",
                                       "inject=clock_nanosleep,nanosleep:error=EINVAL"},
                                      ownSession())};
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5\r\n" + shownResultForFive());
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

// A hung-up terminal ends the wait as the end of the input does, where the
// hang-up signal was ignored at the start.
TEST(Terminal, HangUpWithTheSignalIgnoredEndsTheWait) {
  TerminalSession session{withSignalIgnored(SIGHUP, ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.hangUp();
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Holds under strace: each opens one window of the wait, long enough for a
// signal to come in it every time.

// The first stop's change of the settings is held on its way back, and a
// second stop comes meanwhile; each stop is continued in the foreground.
TEST(TerminalHeldStop, SecondStopWhileTheFirstPutsTheSettingsBack) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{underStrace({"-e", "trace=ioctl", "-e", "inject=ioctl:delay_exit=300000"},
                                      underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  EXPECT_TRUE(session.signal(SIGTTOU));
  ASSERT_TRUE(session.waitForEchoOn());
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_ioctl, 10s));
  EXPECT_TRUE(session.signal(SIGTTOU));
  int lastChange = 0;
  const std::atomic<bool> noMoreSignals{true};
  ASSERT_TRUE(followStopsUntilQuiet(session, false, noMoreSignals, lastChange, 2s));
  EXPECT_TRUE(stoppedBy(lastChange, SIGTTOU)) << "last change " << lastChange;
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

// Without a descriptor for pending stops, Ctrl+Z still stops the run with
// the settings put back, and fg finds the wait in key mode again.
TEST(TerminalHeldStop, StopIsSeenWithoutADescriptorForIt) {
  TerminalSession session{
      underStrace({"-e", "trace=signalfd4", "-e", "inject=signalfd4:error=EMFILE"},
                  underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  continueAndPressKey(session, session.settingsAtStart());
}

// A failed read of the key ends the wait as the end of the input does, at
// once, though every read after it fails too: the status stays 0 and
// nothing more is shown.
// The line "5\n" takes a read for each byte; the key's read is the third.
TEST(TerminalHeldStop, KeyReadErrorEndsTheWait) {
  TerminalSession session{
      underStrace({"-P", "{terminal}", "-e", "trace=read", "-e", "inject=read:error=EIO:when=3+"},
                  ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5\r\n" + shownResultForFive());
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

// The key's read is held until another group has taken the foreground:
// refused there, the read is no error, and the run takes its key once the
// foreground is back.
// Continued with fg while its read in the background still returns, and
// another group takes the terminal meanwhile: the read came back without
// a stop, so the run is no background job there; it waits for the
// foreground without stopping, and takes its key then. The line takes two
// reads of the terminal, the read in the background a third, and that
// read again, restarted by fg, a fourth.
TEST(TerminalHeldStop, ForegroundTakenWhileTheBackgroundReadReturnsIsNoStop) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{underStrace(
      {"-P", "{terminal}", "-e", "trace=read", "-e", "inject=read:delay_exit=1000000:when=4"},
      underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(stopWithCtrlZ(session));
  session.tellShell(shell::background);
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTTIN));
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitUntilHeldInSystemCall({SYS_read, STDIN_FILENO}, 10s));
  session.tellShell(shell::otherGroupHoldsTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  EXPECT_TRUE(session.unchangedFor(1s));
  EXPECT_FALSE(session.isStopped());
  ASSERT_TRUE(session.waitForHelperDone());
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

TEST(TerminalHeldStop, KeyReadRefusedOutsideTheForegroundIsNoError) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  // The key's read, the third (KeyReadErrorEndsTheWait).
  TerminalSession session{underStrace(
      {"-P", "{terminal}", "-e", "trace=read", "-e", "inject=read:delay_enter=1000000:when=3"},
      underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("x");
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_read, 10s));
  session.tellShell(shell::otherGroupHoldsTerminal);
  ASSERT_TRUE(session.waitForOtherForeground());
  ASSERT_TRUE(session.waitForSettings(session.settingsAtStart()));
  EXPECT_TRUE(session.unchangedFor(300ms));
  ASSERT_TRUE(session.waitForHelperDone());
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  EXPECT_EQ(session.unreadInput(), 0);
}

// A signal that comes while the wait puts the settings back at its end is
// not lost: the run ends by it.
TEST(TerminalHeldStop, SignalWhileTheWaitEndsEndsTheRun) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{
      underStrace({"-e", "trace=ioctl", "-e", "inject=ioctl:delay_exit=300000"}, ownSession())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  session.type("x");
  ASSERT_TRUE(session.waitForEchoOn());
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_ioctl, 10s));
  EXPECT_TRUE(session.signal(SIGTERM));
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

// A key seen ready just before a stop may be gone once the run continues
// (a shell reads the terminal meanwhile): the wait looks afresh, so it
// does not sit in a read, deaf to the next Ctrl+Z. The look for a stop
// right after the sleep that saw the key is held while the stop comes.
TEST(TerminalHeldStop, KeyTakenWhileStoppedLeavesTheWaitAwake) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{
      underStrace({"-e", "trace=rt_sigpending", "-e", "inject=rt_sigpending:delay_enter=500000"},
                  underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_ppoll, 10s));
  session.type("x");
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_rt_sigpending, 10s));
  EXPECT_TRUE(session.signal(SIGTSTP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
  EXPECT_EQ(session.unreadLine(), "x");
  session.tellShell(shell::foreground);
  ASSERT_TRUE(session.waitForEchoOff());
  EXPECT_TRUE(session.signal(SIGTSTP));
  ASSERT_TRUE(stoppedBy(session.nextChange(), SIGTSTP));
  continueAndPressKey(session, session.settingsAtStart());
}

struct HeldContinue : NamedCase<HeldContinue> {
  std::string systemCallName;
  std::string injection;
  long systemCall;
};

class TerminalHeldContinue : public testing::TestWithParam<HeldContinue> {};

// A continue that comes once the settings are back for a stop, while the
// stop is still on its way, leaves the wait running. Each row holds one
// call that a stop may be on its way in; a build that does not make the
// call still gets the continue at that point of the stop, or just after it.
TEST_P(TerminalHeldContinue, LeavesTheWaitRunning) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{
      underStrace({"-e", "trace=" + GetParam().systemCallName, "-e", GetParam().injection},
                  underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  EXPECT_TRUE(session.signal(SIGTSTP));
  ASSERT_TRUE(session.waitForEchoOn());
  const bool held = session.waitUntilInSystemCall(GetParam().systemCall, 1s);
  EXPECT_TRUE(session.signal(SIGCONT));
  int lastChange = 0;
  const std::atomic<bool> noMoreSignals{true};
  ASSERT_TRUE(followStopsUntilQuiet(session, true, noMoreSignals, lastChange, 2s));
  ASSERT_FALSE(session.isStopped())
      << "left stopped after its continue; held: " << held << ", last change " << lastChange;
  pressKeyAndExpectCleanEnd(session, session.settingsAtStart());
}

INSTANTIATE_TEST_SUITE_P(Holds,
                         TerminalHeldContinue,
                         testing::Values(HeldContinue{{"WhileTheStopIsSent"},
                                                      "kill",
                                                      "inject=kill:delay_enter=500000:when=1",
                                                      SYS_kill},
                                         HeldContinue{{"WhileTheStopIsLetIn"},
                                                      "rt_sigprocmask",
                                                      "inject=rt_sigprocmask:delay_enter=300000",
                                                      SYS_rt_sigprocmask}),
                         caseName);

struct AfterTheWait : NamedCase<AfterTheWait> {
  int signalNumber;
};

class TerminalAfterTheWait : public testing::TestWithParam<AfterTheWait> {};

// After the key the program's own signal actions and mask are back, and the
// wait has left no descriptor open: while the lost-output line waits on a
// terminal whose output is suspended, a continue changes nothing, and
// SIGTERM ends the run at once.
TEST_P(TerminalAfterTheWait, SignalsMeetTheProgramsOwnActions) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << emulatorsSystemCalls;
  }
  TerminalSession session{withOutputToFullDevice(ownSession())};
  // Asleep until the line comes.
  ASSERT_TRUE(session.waitUntilInSystemCall(lineWaitCall, 10s));
  std::set<int> openAfterTheWait = session.openDescriptors();
  // Closed at the end, before the line.
  openAfterTheWait.erase(STDOUT_FILENO);
  session.type("5\n");
  ASSERT_TRUE(session.waitForEchoOff());
  session.suspendOutput(true);
  session.type("x");
  ASSERT_TRUE(session.waitUntilInSystemCall(SYS_write, 10s));
  EXPECT_EQ(session.openDescriptors(), openAfterTheWait);
  EXPECT_TRUE(session.signal(GetParam().signalNumber));
  if (GetParam().signalNumber == SIGTERM) {
    const int status = session.waitForEnd();
    session.suspendOutput(false);
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
  } else {
    EXPECT_TRUE(session.unchangedFor(300ms));
    EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
    session.suspendOutput(false);
    const int status = session.waitForEnd();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 2);
  }
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         TerminalAfterTheWait,
                         testing::Values(AfterTheWait{{"Continue"}, SIGCONT},
                                         AfterTheWait{{"Terminate"}, SIGTERM}),
                         caseName);

// The line about lost output is shown in UTF-8 where standard error is a
// terminal, like every other text.
TEST(TerminalLostOutput, IsShownInUtf8OnTheTerminalAfterTheKey) {
  TerminalSession session{withOutputToFullDevice(ownSession())};
  session.type("5\n");
  ASSERT_TRUE(session.waitForEchoOff());
  session.type("x");
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 2);
  EXPECT_EQ(
      session.fullTranscript(),
      "5\r\n" + expected::terminalForm(expected::lostOutputLine("brak miejsca na urządzeniu")));
}

}  // namespace
