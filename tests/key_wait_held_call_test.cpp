// The key wait against every event, each sent while strace holds the run in
// one of the system calls that the wait's loop makes, at the call's entry
// or at its exit: whatever the window, a stop is continued, the run ends as
// the event asks, no stop it let in found the terminal in its key mode, and
// the terminal is left with the settings from before the run, plus what
// another program changed in fields that the run does not own.
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "emulation.h"
#include "named_case.h"
#include "terminal_dialogue.h"
#include "terminal_session.h"

namespace {

using namespace std::chrono_literals;
using namespace terminal;
using Clock = std::chrono::steady_clock;

// Every call of the kind is held this long, the wait's among them: long
// enough for the event to land inside the hold, even on a loaded machine,
// where a helper forked by the shell may take a quarter of a second to
// take the foreground; short enough that a run whose every ioctl is held
// still ends in a few seconds.
constexpr std::chrono::milliseconds signalHold{200};
constexpr std::chrono::milliseconds helperHold{600};
constexpr auto patience = 10s;
// A case that needs longer than this has lost its run.
constexpr auto caseDeadline = 40s;

bool isKeyMode(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && settings.c_cc[VMIN] == 1 &&
         settings.c_cc[VTIME] == 0;
}

// Enough of the settings to tell which field a failure is about.
std::string described(const termios& settings) {
  std::ostringstream text;
  text << std::hex << "iflag 0x" << settings.c_iflag << " oflag 0x" << settings.c_oflag
       << " cflag 0x" << settings.c_cflag << " lflag 0x" << settings.c_lflag
       << ((settings.c_lflag & ICANON) != 0 ? " (icanon" : " (-icanon")
       << ((settings.c_lflag & ECHO) != 0 ? " echo)" : " -echo)") << std::dec << " erase "
       << static_cast<int>(settings.c_cc[VERASE]) << " intr "
       << static_cast<int>(settings.c_cc[VINTR]) << " min " << static_cast<int>(settings.c_cc[VMIN])
       << " time " << static_cast<int>(settings.c_cc[VTIME]);
  return text.str();
}

// What brings the run into the call during the wait: a read comes only
// after a key, and the wait changes its signal mask only to let a stop in.
enum class Entrance { byItself, key, stop };

struct HeldCall : NamedCase<HeldCall> {
  const char* straceName;
  // The call's number and first arguments, as /proc shows them.
  std::vector<unsigned long> numberAndArguments;
  Entrance entrance = Entrance::byItself;
  // strace options that leave the earlier dialogue's calls of the kind
  // alone, where it has any.
  std::vector<std::string> filter{};
};

// The wait's ioctls are on standard input: its look at the foreground and
// its look at the settings, each made on every turn.
const std::vector<HeldCall> heldCalls{
    {{"IoctlTiocgpgrp"}, "ioctl", {SYS_ioctl, STDIN_FILENO, TIOCGPGRP}},
    {{"IoctlTcgets"}, "ioctl", {SYS_ioctl, STDIN_FILENO, TCGETS}},
    {{"Ppoll"}, "ppoll", {SYS_ppoll}},
    {{"Read"}, "read", {SYS_read, STDIN_FILENO}, Entrance::key, {"-P", "{terminal}"}},
    {{"RtSigprocmask"}, "rt_sigprocmask", {SYS_rt_sigprocmask}, Entrance::stop},
    {{"RtSigpending"}, "rt_sigpending", {SYS_rt_sigpending}},
};

struct HoldPoint : NamedCase<HoldPoint> {
  const char* injection;
};

const std::vector<HoldPoint> holdPoints{{{"Entry"}, "delay_enter"}, {{"Exit"}, "delay_exit"}};

struct Event : NamedCase<Event> {
  int signalNumber = 0;  // sent with kill
  // A stop's continue, sent once the stop shows, as `bg` or `kill -CONT`
  // sends it: sent with the stop, while the run is held, the kernel would
  // drop the stop, as it does in StopAndContinueTogether.
  bool continuedOnceStopped = false;
  bool continuedAtOnce = false;  // SIGCONT right after the signal
  char helper = 0;               // a command to the harness's shell
  tcflag_t turnedOnFromOutside = 0;
  bool key = false;
  bool endsTheRun = false;  // by the signal
  bool changesEraseKey = false;
};

Event stop(const char* name, int signalNumber) {
  Event event{{name}, signalNumber};
  event.continuedOnceStopped = true;
  return event;
}

Event ending(const char* name, int signalNumber) {
  Event event{{name}, signalNumber};
  event.endsTheRun = true;
  return event;
}

Event otherGroup(const char* name, char helper, bool changesEraseKey = false) {
  Event event{{name}};
  event.helper = helper;
  event.changesEraseKey = changesEraseKey;
  return event;
}

Event fromOutside(const char* name, tcflag_t localFlag) {
  Event event{{name}};
  event.turnedOnFromOutside = localFlag;
  return event;
}

std::vector<Event> events() {
  Event stopAndContinue{{"StopAndContinueTogether"}, SIGTSTP};
  stopAndContinue.continuedAtOnce = true;
  Event key{{"Key"}};
  key.key = true;
  return {stop("Sigtstp", SIGTSTP),
          stop("Sigttin", SIGTTIN),
          stop("Sigttou", SIGTTOU),
          stop("Sigstop", SIGSTOP),
          stopAndContinue,
          ending("Sigterm", SIGTERM),
          ending("Sighup", SIGHUP),
          Event{{"Sigwinch"}, SIGWINCH},
          otherGroup("OtherGroupChangesNothing", shell::otherGroupHoldsTerminal),
          otherGroup("OtherGroupSavesAndRestores", shell::otherGroupSavesAndRestoresSettings),
          otherGroup(
              "OtherGroupChangesEraseKey", shell::otherGroupChangesEraseKeyAndHoldsTerminal, true),
          fromOutside("IcanonOnFromOutside", ICANON),
          fromOutside("EchoOnFromOutside", ECHO),
          key};
}

std::chrono::milliseconds holdFor(const Event& event) {
  return event.helper != 0 ? helperHold : signalHold;
}

std::vector<std::string> straceOptions(const HeldCall& call,
                                       const HoldPoint& point,
                                       std::chrono::milliseconds hold) {
  std::vector<std::string> options = call.filter;
  const std::string name = call.straceName;
  const std::string injection = "inject=" + name + ":" + point.injection + "=" +
                                std::to_string(std::chrono::microseconds(hold).count());
  options.insert(options.end(), {"-e", "trace=" + name, "-e", injection});
  return options;
}

void enterTheCall(TerminalSession& session, Entrance entrance) {
  if (entrance == Entrance::key) {
    session.type("x");
  } else if (entrance == Entrance::stop) {
    ASSERT_TRUE(session.signal(SIGTSTP));
    ASSERT_TRUE(session.waitForEchoOn());
  }
}

void send(TerminalSession& session, const Event& event) {
  if (event.signalNumber != 0) {
    ASSERT_TRUE(session.signal(event.signalNumber));
  }
  if (event.continuedAtOnce) {
    ASSERT_TRUE(session.signal(SIGCONT));
  }
  if (event.helper != 0) {
    session.tellShell(event.helper);
    ASSERT_TRUE(session.waitForOtherForeground());
  }
  if (event.turnedOnFromOutside != 0) {
    termios changed = session.settings();
    changed.c_lflag |= event.turnedOnFromOutside;
    session.changeSettings(changed);
  }
  if (event.key) {
    session.type("x");
  }
}

std::string signalList(const std::set<int>& signals) {
  std::string list;
  for (const int signalNumber : signals) {
    list += (list.empty() ? "" : " ") + std::to_string(signalNumber);
  }
  return list.empty() ? "none" : list;
}

bool isStopSignal(int signalNumber) {
  return signalNumber == SIGTSTP || signalNumber == SIGTTIN || signalNumber == SIGTTOU ||
         signalNumber == SIGSTOP;
}

// Follows the run from the event to its end: continues each stop, the
// first of an event that stops with the event's own continue and every
// other in the foreground, and types a key once the run waits for one in
// its key mode in the foreground again.
class RunFollower {
 public:
  RunFollower(TerminalSession& session,
              const Event& event,
              bool keyGiven,
              termios settingsToGiveBack)
      : session(session),
        event(event),
        keyGiven(keyGiven),
        settingsToGiveBack(settingsToGiveBack) {}

  int statusAtTheEnd() {
    const auto deadline = Clock::now() + caseDeadline;
    while (Clock::now() < deadline) {
      if (!session.unchangedFor(20ms)) {
        const int status = session.nextChange();
        if (status == -1 || !WIFSTOPPED(status)) {
          return status;
        }
        continueStop(WSTOPSIG(status));
      } else {
        helperDone = helperDone || session.helperDoneWithin(0ms);
        giveKeyIfItWaits();
      }
    }
    ADD_FAILURE() << "the run did not end; key given: " << keyGiven
                  << ", the event's stop continued: " << eventStopContinued
                  << ", the helper done: " << helperDone << "; stopped: " << session.isStopped()
                  << ", in the foreground: " << (session.foregroundGroup() == session.pid())
                  << ", signals pending: " << signalList(session.pendingSignals())
                  << ", the terminal: " << described(session.settings());
    return -1;
  }

  [[nodiscard]] bool wasGivenAKey() const { return keyGiven; }

 private:
  void continueStop(int signalNumber) {
    if (signalNumber != SIGSTOP) {
      const termios now = session.settings();
      EXPECT_TRUE(sameSettings(now, settingsToGiveBack))
          << "stopped by signal " << signalNumber << " with " << described(now)
          << (isKeyMode(now) ? ", the run's key mode" : "") << ", not "
          << described(settingsToGiveBack);
    }
    if (event.continuedOnceStopped && !eventStopContinued) {
      eventStopContinued = true;
      EXPECT_TRUE(session.signal(SIGCONT));
      return;
    }
    session.tellShell(shell::foreground);
  }

  [[nodiscard]] bool waitsForAKey() const {
    if (keyGiven || event.endsTheRun || (event.helper != 0 && !helperDone) ||
        (event.continuedOnceStopped && !eventStopContinued)) {
      return false;
    }
    return session.foregroundGroup() == session.pid() && isKeyMode(session.settings());
  }

  void giveKeyIfItWaits() {
    if (!waitsForAKey()) {
      return;
    }
    std::set<int> stopsPending;
    for (const int signalNumber : session.pendingSignals()) {
      if (isStopSignal(signalNumber)) {
        stopsPending.insert(signalNumber);
      }
    }
    EXPECT_TRUE(stopsPending.empty())
        << "a stop left pending while the run waits: signal " << *stopsPending.begin();
    session.type("x");
    keyGiven = true;
  }

  TerminalSession& session;
  const Event& event;
  bool keyGiven;
  termios settingsToGiveBack;
  bool helperDone = false;
  bool eventStopContinued = false;
};

using HeldCase = std::tuple<HeldCall, HoldPoint, Event>;

class KeyWaitHeldCall : public testing::TestWithParam<HeldCase> {};

TEST_P(KeyWaitHeldCall, EndsAsTheEventAsksWithTheSettingsGivenBack) {
  if (systemCallsAreTheEmulators()) {
    GTEST_SKIP() << "under an emulator, /proc and strace see its own host system calls";
  }
  const auto& [call, point, event] = GetParam();
  const std::chrono::milliseconds hold = holdFor(event);
  TerminalSession session{
      underStrace(straceOptions(call, point, hold), underShellLeavingSettings())};
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));
  const termios settingsToGiveBack = event.changesEraseKey
                                         ? withOtherEraseKey(session.settingsAtStart())
                                         : session.settingsAtStart();
  ASSERT_NO_FATAL_FAILURE(enterTheCall(session, call.entrance));
  ASSERT_TRUE(session.waitUntilHeldInSystemCall(call.numberAndArguments, patience))
      << "never held in " << call.name << " during the wait";
  const auto heldSince = Clock::now();
  ASSERT_NO_FATAL_FAILURE(send(session, event));
  EXPECT_LT(Clock::now() - heldSince, hold) << "the event came after the hold";

  // A read's key came before the event, so a key as the event is a second
  // one, typed while the run reads the first.
  RunFollower follower{
      session, event, event.key || call.entrance == Entrance::key, settingsToGiveBack};
  const int status = follower.statusAtTheEnd();
  if (event.endsTheRun) {
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
    EXPECT_EQ(WTERMSIG(status), event.signalNumber);
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(follower.wasGivenAKey()) << "ended before its key";
  }
  const termios atTheEnd = session.settings();
  EXPECT_TRUE(sameSettings(atTheEnd, settingsToGiveBack))
      << "left " << described(atTheEnd) << ", not " << described(settingsToGiveBack);
  // A second key typed while the run reads the first is the next reader's.
  const bool secondKeyTyped = event.key && call.entrance == Entrance::key;
  EXPECT_EQ(session.unreadInput(), secondKeyTyped ? 1 : 0);
}

struct HeldCaseName {
  std::string operator()(const testing::TestParamInfo<HeldCase>& info) const {
    const auto& [call, point, event] = info.param;
    return std::string(call.name) + point.name + "_" + event.name;
  }
};

INSTANTIATE_TEST_SUITE_P(HeldCalls,
                         KeyWaitHeldCall,
                         testing::Combine(testing::ValuesIn(heldCalls),
                                          testing::ValuesIn(holdPoints),
                                          testing::ValuesIn(events())),
                         HeldCaseName{});

}  // namespace
