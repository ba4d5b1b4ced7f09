// The terminal key wait. It takes one key without echo and gives the
// terminal its settings back on every path, as less and vim do. Signal
// handlers only note what came; one loop acts on it, in one order: an
// ending signal, a stop, the foreground, the key. Only a synchronous
// fault, which cannot wait for the loop, puts the settings back in its
// handler.
//
// Three sections: the terminal's settings, the signals, the loop.
#include "key_wait.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/signalfd.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <ctime>
#include <vector>

#include "key_press.h"
#include "key_tail.h"

namespace {

using Clock = std::chrono::steady_clock;

// ---------------------------------------------------------------------------
// The terminal's settings
// ---------------------------------------------------------------------------

// The run owns four fields of the settings, the ones key mode changes:
// ICANON and ECHO, MIN and TIME. Everything else is the terminal's.
termios withKeyModeFields(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// What was found, with the run's four fields taken from `own`.
termios withOwnFieldsOf(termios found, const termios& own) {
  const auto ownFlags = static_cast<tcflag_t>(ICANON | ECHO);
  found.c_lflag = (found.c_lflag & ~ownFlags) | (own.c_lflag & ownFlags);
  found.c_cc[VMIN] = own.c_cc[VMIN];
  found.c_cc[VTIME] = own.c_cc[VTIME];
  return found;
}

bool sameSettings(const termios& left, const termios& right) {
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (left.c_cc[i] != right.c_cc[i]) {
      return false;
    }
  }
  return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag &&
         left.c_cflag == right.c_cflag && left.c_lflag == right.c_lflag;
}

// The settings to give back and the key mode that the run set, as a pair.
struct OwnSettings {
  termios toGiveBack;
  termios keyMode;
};

// Shared with the fault handler, which may come at any point. The loop
// fills the pair that the handler does not read, then names it; and the
// flag is set before the terminal enters key mode and cleared only once
// the settings really are back. Only lock-free atomics keep that order
// for a signal handler, in the compiled program too.
std::array ownSettings{OwnSettings{}, OwnSettings{}};
std::atomic<int> currentPair{};
// Flags are ints: std::atomic<bool> is not lock-free on every target
// (riscv64 with GCC 12), std::atomic<int> is.
std::atomic<int> inKeyMode{};
static_assert(std::atomic<int>::is_always_lock_free);

// Whether the run has taken settings to give back yet; the handler reads
// it too.
std::atomic<int> settingsTaken{};

// A flag holds 1 when set and 0 when not.
bool isSet(const std::atomic<int>& flag) { return flag.load() == 1; }

enum class Foreground { ours, another, gone };

// SIGTTOU is blocked for the whole wait, so the kernel refuses no change
// from the background: every change asks this first. Only the run's own
// controlling terminal has a foreground to respect: any other gives
// ENOTTY, and a pty master, which would give its slave's, is read as a
// stream. (tcgetsid would tell the same, but qemu-user answers it with 0.)
// One that was hung up (EIO) has no foreground at all, nor a key to give.
Foreground whoseForeground() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground == -1) {
    return errno == ENOTTY ? Foreground::ours : Foreground::gone;
  }
  return foreground == getpgrp() ? Foreground::ours : Foreground::another;
}

bool ownsForeground() { return whoseForeground() == Foreground::ours; }

// Settings changed from outside while the terminal held key mode get back
// only the run's four fields. From outside the foreground only the run's
// exact key mode is undone, and without a flush, so that a key typed
// meanwhile stays for the run or for whoever reads next. Given back once,
// the run's exact key mode found again in its own foreground was put there
// by a program that had saved it, and is undone as well.
void giveSettingsBack(int when) {
  const bool keyModeEntered = isSet(inKeyMode);
  const OwnSettings& own = ownSettings[static_cast<std::size_t>(currentPair.load())];
  termios now{};
  const bool found = tcgetattr(STDIN_FILENO, &now) == 0;
  const bool stillKeyMode = found && sameSettings(now, own.keyMode);
  const bool inForeground = ownsForeground();
  if (!keyModeEntered && !(isSet(settingsTaken) && stillKeyMode && inForeground)) {
    return;
  }
  if (!inForeground) {
    if (!stillKeyMode) {
      return;
    }
    when = TCSANOW;
  }
  const termios back =
      found && !stillKeyMode ? withOwnFieldsOf(now, own.toGiveBack) : own.toGiveBack;
  if (tcsetattr(STDIN_FILENO, when, &back) == 0) {
    inKeyMode.store(0);
  }
}

// What key mode, entered now over `now`, is to give back at the end.
termios settingsToGiveBackFor(const termios& now) {
  if (!isSet(settingsTaken)) {
    return now;
  }
  const OwnSettings& own = ownSettings[static_cast<std::size_t>(currentPair.load())];
  if (isSet(inKeyMode)) {
    // Someone changed the terminal while it held key mode: an outside
    // stty, a stop the run cannot see, a program that put back what it
    // found.
    return withOwnFieldsOf(now, own.toGiveBack);
  }
  // Given back before: what is found now is the terminal's own, put there
  // by a shell or a user meanwhile, unless it is the run's key mode that a
  // program saved and put back.
  return sameSettings(now, own.keyMode) ? own.toGiveBack : now;
}

// In the foreground only.
void enterKeyMode() {
  termios now{};
  if (tcgetattr(STDIN_FILENO, &now) != 0) {
    return;
  }
  const int pair = currentPair.load();
  const int wasInKeyMode = inKeyMode.load();
  if (wasInKeyMode == 1 && sameSettings(now, ownSettings[static_cast<std::size_t>(pair)].keyMode)) {
    return;
  }
  const int nextPair = 1 - pair;
  OwnSettings& next = ownSettings[static_cast<std::size_t>(nextPair)];
  next = {settingsToGiveBackFor(now), withKeyModeFields(now)};
  currentPair.store(nextPair);
  inKeyMode.store(1);
  settingsTaken.store(1);
  if (tcsetattr(STDIN_FILENO, TCSANOW, &next.keyMode) != 0) {
    inKeyMode.store(wasInKeyMode);
    return;
  }
  // Another group may have taken the foreground since the look before:
  // the change is made all the same, since SIGTTOU stays blocked, so it is
  // undone at once where it is still the run's exact key mode.
  if (whoseForeground() == Foreground::another) {
    giveSettingsBack(TCSANOW);
  }
}

// ---------------------------------------------------------------------------
// The signals
// ---------------------------------------------------------------------------

// A fault is one that the program itself raises: blocking it is undefined,
// so it is never held back, and its handler cannot leave the work to the
// loop.
enum class Handling { endProgram, fault, stopRun, continueRun };

struct HandledSignal {
  int number;
  Handling handling;
};

// Every signal whose default action ends the program, every stop that can
// be caught, and the continue after any stop.
std::vector<HandledSignal> handledSignals() {
  std::vector<HandledSignal> table{{SIGTSTP, Handling::stopRun},
                                   {SIGTTIN, Handling::stopRun},
                                   {SIGTTOU, Handling::stopRun},
                                   {SIGCONT, Handling::continueRun},
                                   {SIGSEGV, Handling::fault},
                                   {SIGBUS, Handling::fault},
                                   {SIGFPE, Handling::fault},
                                   {SIGILL, Handling::fault}};
  for (const int number : {SIGHUP,
                           SIGINT,
                           SIGQUIT,
                           SIGTRAP,
                           SIGABRT,
                           SIGUSR1,
                           SIGUSR2,
                           SIGPIPE,
                           SIGALRM,
                           SIGTERM,
                           SIGXCPU,
                           SIGXFSZ,
                           SIGVTALRM,
                           SIGPROF,
                           SIGIO,
                           SIGSYS}) {
    table.push_back({number, Handling::endProgram});
  }
#ifdef __linux__
  for (const int number : {SIGSTKFLT, SIGPWR}) {
    table.push_back({number, Handling::endProgram});
  }
  for (int number = SIGRTMIN; number <= SIGRTMAX; ++number) {
    table.push_back({number, Handling::endProgram});
  }
#endif
  return table;
}

// POSIX leaves a set undefined until sigemptyset has emptied it.
sigset_t emptySignalSet() {
  sigset_t set{};
  sigemptyset(&set);
  return set;
}

sigset_t setOf(int signalNumber) {
  sigset_t set = emptySignalSet();
  sigaddset(&set, signalNumber);
  return set;
}

// What the recording handlers noted. A continue is noted from the start of
// the run on, since bg may come before the wait does; the loop forgets it
// once it finds the run in the foreground.
volatile std::sig_atomic_t endingSignal;
volatile std::sig_atomic_t continued;

void setDefaultAction(int signalNumber) {
  struct sigaction defaultAction {};
  // A mask matters only while a handler runs; the default action has none.
  defaultAction.sa_handler = SIG_DFL;
  sigaction(signalNumber, &defaultAction, nullptr);
}

extern "C" void noteEnding(int signalNumber) {
  if (endingSignal == 0) {
    endingSignal = signalNumber;
  }
}

extern "C" void noteContinue(int /*signalNumber*/) { continued = 1; }

extern "C" void endAfterFault(int signalNumber) {
  giveSettingsBack(TCSANOW);
  setDefaultAction(signalNumber);
  // Blocked in this handler: delivered with its default action on return.
  raise(signalNumber);
}

using SignalHandler = void (*)(int);

SignalHandler handlerFor(Handling handling) {
  if (handling == Handling::fault) {
    return endAfterFault;
  }
  return handling == Handling::continueRun ? noteContinue : noteEnding;
}

// The signals for the time of the wait. All that it handles stay blocked
// but for its sleep, which lets in those whose handlers only note them;
// the stops stay blocked throughout and are never caught. A signal that was
// ignored or blocked before stays so; continuing is never ignored, since a
// stopped run must take its key mode back.
class KeyWaitSignals {
 public:
  KeyWaitSignals() {
    sigprocmask(SIG_SETMASK, nullptr, &maskBefore);
    sigset_t held = emptySignalSet();
    sleepMask = maskBefore;
    stops = emptySignalSet();
    struct sigaction handling {};
    sigemptyset(&handling.sa_mask);
    for (const HandledSignal& handled : handledSignals()) {
      addToHeld(handled, held, handling);
    }
    sigprocmask(SIG_BLOCK, &held, nullptr);
    for (const SavedAction& saved : previous) {
      handling.sa_handler = handlerFor(saved.handled.handling);
      sigaction(saved.handled.number, &handling, nullptr);
    }
  }
  KeyWaitSignals(const KeyWaitSignals&) = delete;
  KeyWaitSignals& operator=(const KeyWaitSignals&) = delete;
  // The actions first, so that what is still pending meets the program's
  // own once the mask lets it in.
  ~KeyWaitSignals() {
    for (const SavedAction& saved : previous) {
      sigaction(saved.handled.number, &saved.action, nullptr);
    }
    sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
  }

  [[nodiscard]] const sigset_t& whileAsleep() const { return sleepMask; }
  [[nodiscard]] const sigset_t& handledStops() const { return stops; }

 private:
  struct SavedAction {
    HandledSignal handled;
    struct sigaction action;
  };

  void addToHeld(const HandledSignal& handled, sigset_t& held, struct sigaction& handling) {
    struct sigaction action {};
    sigaction(handled.number, nullptr, &action);
    const bool ignored = action.sa_handler == SIG_IGN;
    if (sigismember(&maskBefore, handled.number) == 1 ||
        (ignored && handled.handling != Handling::continueRun)) {
      return;
    }
    if (handled.handling == Handling::stopRun) {
      sigaddset(&stops, handled.number);
      sigaddset(&sleepMask, handled.number);
      sigaddset(&held, handled.number);
      return;
    }
    if (handled.handling != Handling::fault) {
      sigaddset(&held, handled.number);
    }
    sigaddset(&handling.sa_mask, handled.number);
    previous.push_back({handled, action});
  }

  sigset_t maskBefore{};
  sigset_t sleepMask{};
  sigset_t stops{};
  std::vector<SavedAction> previous;
};

// The settings back, then the signal's default action, raised again.
void endAsTheSignalAsks(int signalNumber) {
  giveSettingsBack(TCSANOW);
  setDefaultAction(signalNumber);
  raise(signalNumber);
  const sigset_t ending = setOf(signalNumber);
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
}

// A stop that came is still pending: unblocked with its default action it
// stops the run here. A continue that came after it has discarded it in
// the kernel already, and an orphaned process group does not stop at all.
bool stopIfAsked(const sigset_t& stops) {
  sigset_t pending = emptySignalSet();
  sigpending(&pending);
  bool stopPending = false;
  for (const int number : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    stopPending =
        stopPending || (sigismember(&stops, number) == 1 && sigismember(&pending, number) == 1);
  }
  if (!stopPending) {
    return false;
  }
  giveSettingsBack(TCSANOW);
  sigprocmask(SIG_UNBLOCK, &stops, nullptr);
  sigprocmask(SIG_BLOCK, &stops, nullptr);
  return true;
}

// Continued while the shell holds the foreground (bg): a read stops the run
// by SIGTTIN, as it stops any program that reads in the background. The
// kernel checks the foreground and sends the stop in one step, so a fg
// that comes meanwhile is never lost; an empty read takes no key. False
// where the run cannot stop: SIGTTIN was blocked or ignored when the run
// began, and stays so; its group is orphaned; or the read returned with
// another group still in the foreground, so that no stop came.
bool stopAsABackgroundReader(const sigset_t& stops) {
  if (sigismember(&stops, SIGTTIN) != 1) {
    return false;
  }
  const sigset_t terminalInput = setOf(SIGTTIN);
  sigset_t before{};
  sigprocmask(SIG_UNBLOCK, &terminalInput, &before);
  char none{};
  // 0 once in the foreground again.
  const ssize_t nothingRead = read(STDIN_FILENO, &none, 0);
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (nothingRead == 0 && whoseForeground() == Foreground::another) {
    // Back in the foreground for the read, which another group has taken
    // since: the continue still pending was fg's, and noted later it
    // would make the run a background job again.
    const sigset_t continuing = setOf(SIGCONT);
    const timespec noWait{};
    sigtimedwait(&continuing, nullptr, &noWait);
    return false;
  }
  return nothingRead == 0;
}

// ---------------------------------------------------------------------------
// The loop
// ---------------------------------------------------------------------------

// The loop looks at the foreground this often. While another process
// group holds it, the terminal is not watched: a key typed meanwhile
// would keep it readable.
constexpr std::chrono::milliseconds foregroundCheck{200};
// A sleep that cannot watch for pending stops looks for them this often.
constexpr std::chrono::milliseconds blindSleepLimit{50};

enum class KeyRead { nothingYet, byte, endOfInput };

// One byte at a time, so that nothing after the key is taken: it stays in
// the terminal's queue for whoever reads next, as after PAUSE.
//
// Refused in the background (EIO while SIGTTIN is blocked) is no error:
// the loop looks at the foreground next. Any other error ends the wait as
// the end of the input does. No handler can interrupt the read: they are
// all blocked.
KeyRead readKeyByte(unsigned char& byte) {
  const ssize_t count = read(STDIN_FILENO, &byte, 1);
  if (count > 0) {
    return KeyRead::byte;
  }
  const bool refused =
      count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || (errno == EIO && !ownsForeground()));
  return refused ? KeyRead::nothingYet : KeyRead::endOfInput;
}

// Never negative, and shorter than a second: the loop sleeps no longer
// than until its next look at the foreground.
timespec sleepTime(Clock::duration time) {
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::max(time, Clock::duration::zero()));
  return {0, static_cast<long>(nanoseconds.count())};
}
static_assert(foregroundCheck < std::chrono::seconds{1} && keyTail < std::chrono::seconds{1});

// A stop is never caught, so it cannot wake a sleep; this descriptor is
// readable while one is pending. Where none can be had (EMFILE), the look
// at the foreground finds a stop all the same, only later.
class PendingStops {
 public:
  explicit PendingStops(const sigset_t& stops) : descriptor(signalfd(-1, &stops, SFD_CLOEXEC)) {}
  PendingStops(const PendingStops&) = delete;
  PendingStops& operator=(const PendingStops&) = delete;
  ~PendingStops() {
    if (descriptor != -1) {
      close(descriptor);
    }
  }

  [[nodiscard]] int watched() const { return descriptor; }

 private:
  int descriptor;
};

enum class Woken { byNothingToRead, terminalReady, sleepFailed };

// The ways to sleep, best first. A sleep that fails (a lowered limit of
// open files makes ppoll refuse two descriptors, a lack of memory any) is
// never tried again: the next one takes its place at once. Each lets in
// the signals that the handlers note, and wakes when the terminal is
// readable; only the first wakes for a pending stop as well.
enum class SleepKind { stopsAndTerminal, terminalAlone, timed, none };

Woken pollSleep(pollfd* watched, nfds_t count, Clock::duration time, const sigset_t& mask) {
  const timespec timeout = sleepTime(time);
  if (ppoll(watched, count, &timeout, &mask) < 0 && errno != EINTR) {
    return Woken::sleepFailed;
  }
  const bool ready = std::any_of(watched, watched + count, [](const pollfd& entry) {
    return entry.fd == STDIN_FILENO && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
  });
  return ready ? Woken::terminalReady : Woken::byNothingToRead;
}

// Sleeps with the signals of `mask` let in, then asks the terminal how
// much it holds.
Woken timedSleep(bool watchTerminal, Clock::duration time, const sigset_t& mask) {
  const timespec timeout = sleepTime(std::min<Clock::duration>(time, blindSleepLimit));
  sigset_t before{};
  if (sigprocmask(SIG_SETMASK, &mask, &before) != 0) {
    return Woken::sleepFailed;
  }
  const bool slept = nanosleep(&timeout, nullptr) == 0 || errno == EINTR;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  if (!slept) {
    return Woken::sleepFailed;
  }
  int waiting{};
  const bool ready = watchTerminal && ioctl(STDIN_FILENO, FIONREAD, &waiting) == 0 && waiting > 0;
  return ready ? Woken::terminalReady : Woken::byNothingToRead;
}

class Sleeper {
 public:
  Sleeper(const sigset_t& stops, const sigset_t& mask) : pendingStops(stops), mask(mask) {}

  // Sleeps until the terminal is readable (where watched), a stop is
  // pending, a noted signal comes, or the time is over. false where no
  // sleep works at all.
  bool sleepUntil(Clock::time_point until, bool watchTerminal, bool& terminalReady) {
    while (kind != SleepKind::none) {
      const Woken woken = sleepOnce(until - Clock::now(), watchTerminal);
      if (woken != Woken::sleepFailed) {
        terminalReady = woken == Woken::terminalReady;
        return true;
      }
      kind = static_cast<SleepKind>(static_cast<int>(kind) + 1);
    }
    return false;
  }

 private:
  Woken sleepOnce(Clock::duration time, bool watchTerminal) {
    std::array watched{pollfd{pendingStops.watched(), POLLIN, {}},
                       pollfd{STDIN_FILENO, POLLIN, {}}};
    switch (kind) {
      case SleepKind::stopsAndTerminal:
        return pollSleep(watched.data(), watchTerminal ? 2 : 1, time, mask);
      case SleepKind::terminalAlone:
        return pollSleep(watched.data() + 1,
                         watchTerminal ? 1 : 0,
                         std::min<Clock::duration>(time, blindSleepLimit),
                         mask);
      case SleepKind::timed:
        return timedSleep(watchTerminal, time, mask);
      case SleepKind::none:
        break;
    }
    return Woken::sleepFailed;
  }

  const PendingStops pendingStops;
  const sigset_t& mask;
  SleepKind kind = SleepKind::stopsAndTerminal;
};

// The one loop. Each turn sleeps, then acts on what came, in this order.
class KeyWaitLoop {
 public:
  explicit KeyWaitLoop(const KeyWaitSignals& signals)
      : signals(signals), sleeper(signals.handledStops(), signals.whileAsleep()) {}

  void run() {
    while (!done) {
      bool terminalReady{};
      // Where no sleep works, the wait ends as at the end of the input.
      done = !sleeper.sleepUntil(nextWake, watchTerminal, terminalReady);
      nextWake = Clock::now();
      watchTerminal = false;
      if (!done) {
        actOnATurn(terminalReady);
      }
    }
    // Without a flush: what was typed after the key is for the next reader.
    giveSettingsBack(TCSANOW);
  }

 private:
  void actOnATurn(bool terminalReady) {
    if (endingSignal != 0) {
      endAsTheSignalAsks(endingSignal);
    }
    if (stopIfAsked(signals.handledStops())) {
      return;
    }
    const Foreground foreground = whoseForeground();
    if (foreground == Foreground::gone) {
      done = true;
      return;
    }
    if (foreground == Foreground::another) {
      outsideTheForeground();
      return;
    }
    continued = 0;
    // The run ends in its own foreground, so that its settings go back
    // there. A key still unfinished when its tail ends is whole as it is.
    if (key.whole() || Clock::now() >= tailDeadline) {
      done = true;
      return;
    }
    enterKeyMode();
    if (terminalReady) {
      takeKeyBytes();
    }
    watchTerminal = true;
    nextWake = key.whole() ? Clock::now() : std::min(tailDeadline, Clock::now() + foregroundCheck);
  }

  // Another process group holds the foreground. A run continued since it
  // last found itself in the foreground is a background job (bg, also
  // before the wait began), which reads and so stops by SIGTTIN. Any other
  // run neither reads nor stops, and waits for the foreground to come
  // back: the group that holds it may be one of its own job's, which
  // nobody would continue it for. Either way the settings go back first.
  void outsideTheForeground() {
    giveSettingsBack(TCSANOW);
    if (continued == 1) {
      if (stopAsABackgroundReader(signals.handledStops())) {
        return;
      }
      // It cannot stop: it waits as one never continued does.
      continued = 0;
    }
    nextWake = Clock::now() + foregroundCheck;
  }

  void takeKeyBytes() {
    unsigned char byte{};
    const KeyRead read = readKeyByte(byte);
    if (read == KeyRead::byte) {
      takeKeyByte(byte);
    }
    done = read == KeyRead::endOfInput;
  }

  // The key's tail runs from its first byte, and is waited for only while
  // the key lacks bytes.
  void takeKeyByte(unsigned char byte) {
    if (!key.begun()) {
      tailDeadline = Clock::now() + keyTail;
    }
    key.take(byte);
  }

  const KeyWaitSignals& signals;
  Sleeper sleeper;
  static constexpr Clock::time_point noKeyYet = Clock::time_point::max();
  Clock::time_point tailDeadline = noKeyYet;
  KeyPress key;
  Clock::time_point nextWake = Clock::now();
  bool watchTerminal{};
  bool done = false;
};

}  // namespace

void noteContinuesFromNowOn() {
  struct sigaction noting {};
  sigemptyset(&noting.sa_mask);
  noting.sa_handler = noteContinue;
  // The dialogue's reads and writes go on where a continue comes.
  noting.sa_flags = SA_RESTART;
  // Where it fails, a run put in the background before its wait waits
  // there until fg, as one never continued does.
  sigaction(SIGCONT, &noting, nullptr);
}

void waitForTerminalKey() {
  const KeyWaitSignals signals;
  KeyWaitLoop loop{signals};
  loop.run();
}
