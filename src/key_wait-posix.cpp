// The terminal key wait. It takes one key without echo and gives the
// terminal its settings back on every path, as less and vim do: a signal
// that ends the program restores them first; Ctrl+Z, and any other stop
// that can be caught (TTIN, TTOU), stops the run with them restored; and
// a run continued in the foreground that finds the terminal out of key
// mode (a shell puts its own settings back whenever a job stops, by any
// signal) reads them afresh and waits on in key mode. Only the foreground
// may change the terminal.
#include "key_wait.h"

#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <optional>
#include <vector>

#include "standard_handles.h"

namespace {

enum class Handling { endProgram, stopRun, continueRun };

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
                                   {SIGCONT, Handling::continueRun}};
  for (const int number : {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,
                           SIGFPE,  SIGUSR1, SIGSEGV,   SIGUSR2, SIGPIPE, SIGALRM, SIGTERM,
                           SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,   SIGSYS}) {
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

// A fault that the program itself raises: blocking it is undefined, so it
// is never held back.
bool isSynchronousFault(int number) {
  return number == SIGSEGV || number == SIGBUS || number == SIGFPE || number == SIGILL;
}

// POSIX leaves a set undefined until sigemptyset has emptied it.
sigset_t emptySignalSet() {
  sigset_t set{};
  sigemptyset(&set);
  return set;
}

sigset_t heldBackSet(const std::vector<HandledSignal>& signals) {
  sigset_t set = emptySignalSet();
  for (const HandledSignal& handled : signals) {
    if (!isSynchronousFault(handled.number)) {
      sigaddset(&set, handled.number);
    }
  }
  return set;
}

// Shared with the handlers. Both are written only while every handled
// signal but the synchronous faults is blocked: by the wait itself inside
// HandledSignalsHeld, and by a handler, whose mask is that same set (the
// stop handler blocks its own signal again before it changes them). The
// one gap is SIGTTOU during a change of the terminal: its handler finds
// the flag set there, so it never saves settings anew. A synchronous fault
// may come at any point: it puts the settings back if the flag is set,
// clears the flag, and ends the program.
termios settingsOutsideKeyMode{};          // read at an entry into key mode
volatile std::sig_atomic_t inKeyMode = 0;  // the terminal may be in key mode

// A terminal that is not this process's controlling one (ENOTTY) has no
// foreground to respect.
bool mayChangeTerminal() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground == -1) {
    return errno == ENOTTY;
  }
  return foreground == getpgrp();
}

sigset_t setOf(int signalNumber) {
  sigset_t set = emptySignalSet();
  sigaddset(&set, signalNumber);
  return set;
}

// The kernel refuses a change from the background only while SIGTTOU is
// neither blocked nor ignored: a run that has just lost the foreground is
// then stopped by it, instead of changing the terminal of another job.
bool changeTerminal(int when, const termios& settings) {
  const sigset_t terminalOutput = setOf(SIGTTOU);
  sigset_t before{};
  sigprocmask(SIG_UNBLOCK, &terminalOutput, &before);
  const bool changed = tcsetattr(STDIN_FILENO, when, &settings) == 0;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return changed;
}

bool isKeyMode(const termios& settings) {
  return (settings.c_lflag & (ICANON | ECHO)) == 0 && settings.c_cc[VMIN] == 1 &&
         settings.c_cc[VTIME] == 0;
}

// While the flag is set, the settings saved at the last entry are still the
// ones to give back: a stop while another group owned the terminal could
// not put them back.
void enterKeyMode() {
  if (!mayChangeTerminal() ||
      (inKeyMode == 0 && tcgetattr(STDIN_FILENO, &settingsOutsideKeyMode) != 0)) {
    return;
  }
  termios keyMode = settingsOutsideKeyMode;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  // Set first, so that a fault that comes during the change finds it.
  const std::sig_atomic_t wasInKeyMode = inKeyMode;
  inKeyMode = 1;
  if (!changeTerminal(TCSANOW, keyMode)) {
    inKeyMode = wasInKeyMode;
  }
}

// Forgets key mode only once the settings really are back.
void leaveKeyMode(int when) {
  if (inKeyMode != 0 && mayChangeTerminal() && changeTerminal(when, settingsOutsideKeyMode)) {
    inKeyMode = 0;
  }
}

void setDefaultAction(int signalNumber, struct sigaction* previous) {
  struct sigaction defaultAction {};
  // A mask matters only while a handler runs; the default action has none.
  defaultAction.sa_handler = SIG_DFL;
  sigaction(signalNumber, &defaultAction, previous);
}

extern "C" void endWithSettingsBack(int signalNumber) {
  leaveKeyMode(TCSANOW);
  setDefaultAction(signalNumber, nullptr);
  // Blocked in this handler: delivered with its default action on return.
  raise(signalNumber);
}

// Set only by the stop handler, while it prepares its stop: a continue that
// comes then is only noted.
volatile std::sig_atomic_t stopBeingPrepared = 0;
volatile std::sig_atomic_t continuedSinceTheStop = 0;

// Raising a stop discards a pending SIGCONT, so a continue sent after the
// stop, while the handler was still putting the settings back, would be
// lost and the run left stopped. The handler therefore lets the continue
// in and, once it has come, drops its own stop: setting it ignored
// discards it.
void stopUnlessContinued(int signalNumber) {
  const sigset_t stopSignal = setOf(signalNumber);
  const sigset_t continueSignal = setOf(SIGCONT);
  continuedSinceTheStop = 0;
  stopBeingPrepared = 1;
  sigprocmask(SIG_UNBLOCK, &continueSignal, nullptr);
  // Not raise: it holds every signal back around its own kill, a continue
  // included, and would lose one that came then.
  kill(getpid(), signalNumber);
  if (continuedSinceTheStop != 0) {
    std::signal(signalNumber, SIG_IGN);
  } else {
    // The stop happens here, unless a continue discards it first; an
    // orphaned process group does not stop at all.
    sigprocmask(SIG_UNBLOCK, &stopSignal, nullptr);
    // A stop that came meanwhile runs this handler again only after it has
    // returned, never inside it while it saves the settings.
    sigprocmask(SIG_BLOCK, &stopSignal, nullptr);
  }
  sigprocmask(SIG_BLOCK, &continueSignal, nullptr);
  stopBeingPrepared = 0;
}

extern "C" void stopWithSettingsBack(int signalNumber) {
  const int savedErrno = errno;
  leaveKeyMode(TCSANOW);
  struct sigaction ownAction {};
  setDefaultAction(signalNumber, &ownAction);
  stopUnlessContinued(signalNumber);
  sigaction(signalNumber, &ownAction, nullptr);
  enterKeyMode();
  errno = savedErrno;
}

// Settings found out of key mode were put back by someone, so they are the
// ones to give back now.
extern "C" void continueInKeyMode(int /*signalNumber*/) {
  if (stopBeingPrepared != 0) {
    continuedSinceTheStop = 1;
    return;
  }
  const int savedErrno = errno;
  termios now{};
  if (mayChangeTerminal() && tcgetattr(STDIN_FILENO, &now) == 0 && !isKeyMode(now)) {
    inKeyMode = 0;
    enterKeyMode();
  }
  errno = savedErrno;
}

using SignalHandler = void (*)(int);

SignalHandler handlerFor(Handling handling) {
  switch (handling) {
    case Handling::stopRun:
      return stopWithSettingsBack;
    case Handling::continueRun:
      return continueInKeyMode;
    case Handling::endProgram:
      return endWithSettingsBack;
  }
  return endWithSettingsBack;
}

// The handlers for the time of the wait. A signal that was ignored before
// stays ignored; continuing is never ignored, since a stopped run must
// take its key mode back.
class KeyWaitSignals {
 public:
  KeyWaitSignals(const std::vector<HandledSignal>& signals, const sigset_t& heldBack) {
    struct sigaction handling {};
    handling.sa_mask = heldBack;
    handling.sa_flags = SA_RESTART;
    for (const HandledSignal& handled : signals) {
      SavedAction saved{handled.number, {}};
      sigaction(handled.number, nullptr, &saved.action);
      previous.push_back(saved);
      if (saved.action.sa_handler != SIG_IGN || handled.handling == Handling::continueRun) {
        handling.sa_handler = handlerFor(handled.handling);
        sigaction(handled.number, &handling, nullptr);
      }
    }
  }
  KeyWaitSignals(const KeyWaitSignals&) = delete;
  KeyWaitSignals& operator=(const KeyWaitSignals&) = delete;
  ~KeyWaitSignals() {
    for (const SavedAction& saved : previous) {
      sigaction(saved.number, &saved.action, nullptr);
    }
  }

 private:
  struct SavedAction {
    int number;
    struct sigaction action;
  };
  std::vector<SavedAction> previous;
};

// Keeps the handlers out while the program itself changes the terminal or
// the handlers.
class HandledSignalsHeld {
 public:
  explicit HandledSignalsHeld(const sigset_t& heldBack) {
    sigprocmask(SIG_BLOCK, &heldBack, &before);
  }
  HandledSignalsHeld(const HandledSignalsHeld&) = delete;
  HandledSignalsHeld& operator=(const HandledSignalsHeld&) = delete;
  ~HandledSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

 private:
  sigset_t before{};
};

// Reads one key, unless its first byte came already, and swallows the rest
// of what it sent within a short time of that byte, so that none of it
// reaches the shell after the program, while a held key that goes on
// repeating does not keep the run alive. A read in the background stops
// the run by SIGTTIN, as it stops any program.
void readOneKey(bool keyAlreadyRead) {
  std::array<char, 32> bytes{};
  if (!keyAlreadyRead && readStandardInput(bytes.data(), bytes.size()).count == 0) {
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + keyTail;
  while (standardInputReadyBefore(deadline) &&
         readStandardInput(bytes.data(), bytes.size()).count > 0) {
  }
}

}  // namespace

void waitForTerminalKey(StandardInputBuffer& standardInput) {
  const std::vector<HandledSignal> signals = handledSignals();
  const sigset_t heldBack = heldBackSet(signals);
  std::optional<KeyWaitSignals> handlers;
  {
    const HandledSignalsHeld held{heldBack};
    handlers.emplace(signals, heldBack);
    enterKeyMode();
  }
  readOneKey(standardInput.in_avail() > 0);
  const HandledSignalsHeld held{heldBack};
  // TCSAFLUSH also drops what came after the tail, until this moment.
  leaveKeyMode(TCSAFLUSH);
  handlers.reset();
}
