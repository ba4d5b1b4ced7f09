// The key wait on a POSIX system. On a terminal it takes one key without
// echo and gives the terminal its settings back on every path, job control
// included, as less and vim do: Ctrl+Z stops the run with the settings
// given back, and a run continued in the foreground reads them afresh and
// waits on. Only the foreground may change the terminal.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <iostream>
#include <optional>

#include "platform.h"

namespace {

// Four that would end the program while the terminal has no echo, the stop
// from the keyboard, and the continue after any stop.
constexpr std::array<int, 6> handledSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT};

// Bytes of one key that may still be on their way, like the rest of an
// arrow key's escape sequence.
constexpr int keyTailMilliseconds = 50;

// Shared with the signal handlers.
termios settingsOutsideKeyMode{};  // read at the last entry into key mode
volatile std::sig_atomic_t inKeyMode = 0;

sigset_t handledSignalSet() {
  sigset_t set{};
  sigemptyset(&set);
  for (const int signalNumber : handledSignals) {
    sigaddset(&set, signalNumber);
  }
  return set;
}

// A terminal that is not this process's controlling one (ENOTTY) has no
// foreground to respect.
bool mayChangeTerminal() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  if (foreground < 0) {
    return errno == ENOTTY;
  }
  return foreground == getpgrp();
}

void enterKeyMode() {
  if (!mayChangeTerminal() || tcgetattr(STDIN_FILENO, &settingsOutsideKeyMode) != 0) {
    return;
  }
  termios keyMode = settingsOutsideKeyMode;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) == 0) {
    inKeyMode = 1;
  }
}

void leaveKeyMode(int when) {
  if (inKeyMode != 0 && mayChangeTerminal()) {
    tcsetattr(STDIN_FILENO, when, &settingsOutsideKeyMode);
  }
  inKeyMode = 0;
}

void setDefaultAction(int signalNumber, struct sigaction* previous) {
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  sigemptyset(&defaultAction.sa_mask);
  sigaction(signalNumber, &defaultAction, previous);
}

extern "C" void endWithSettingsBack(int signalNumber) {
  leaveKeyMode(TCSANOW);
  setDefaultAction(signalNumber, nullptr);
  // Blocked in this handler: delivered with its default action on return.
  raise(signalNumber);
}

extern "C" void stopWithSettingsBack(int signalNumber) {
  const int savedErrno = errno;
  leaveKeyMode(TCSANOW);
  struct sigaction ownAction {};
  setDefaultAction(signalNumber, &ownAction);
  sigset_t stopSignal{};
  sigemptyset(&stopSignal);
  sigaddset(&stopSignal, signalNumber);
  raise(signalNumber);
  // The stop happens here; an orphaned process group does not stop at all.
  sigprocmask(SIG_UNBLOCK, &stopSignal, nullptr);
  sigaction(signalNumber, &ownAction, nullptr);
  enterKeyMode();
  errno = savedErrno;
}

extern "C" void continueInKeyMode(int /*signalNumber*/) {
  const int savedErrno = errno;
  if (inKeyMode == 0) {
    enterKeyMode();
  }
  errno = savedErrno;
}

using SignalHandler = void (*)(int);

SignalHandler handlerFor(int signalNumber) {
  switch (signalNumber) {
    case SIGTSTP:
      return stopWithSettingsBack;
    case SIGCONT:
      return continueInKeyMode;
    default:
      return endWithSettingsBack;
  }
}

// The handlers for the time of the wait. A signal that was ignored before
// stays ignored; continuing is never ignored, since a stopped run must
// take its key mode back.
class KeyWaitSignals {
 public:
  KeyWaitSignals() {
    struct sigaction handling {};
    handling.sa_mask = handledSignalSet();
    handling.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
      sigaction(handledSignals[i], nullptr, &previous[i]);
      if (previous[i].sa_handler != SIG_IGN || handledSignals[i] == SIGCONT) {
        handling.sa_handler = handlerFor(handledSignals[i]);
        sigaction(handledSignals[i], &handling, nullptr);
      }
    }
  }
  KeyWaitSignals(const KeyWaitSignals&) = delete;
  KeyWaitSignals& operator=(const KeyWaitSignals&) = delete;
  KeyWaitSignals(KeyWaitSignals&&) = delete;
  KeyWaitSignals& operator=(KeyWaitSignals&&) = delete;
  ~KeyWaitSignals() {
    for (std::size_t i = 0; i < handledSignals.size(); ++i) {
      sigaction(handledSignals[i], &previous[i], nullptr);
    }
  }

 private:
  std::array<struct sigaction, handledSignals.size()> previous{};
};

// Keeps the handled signals out while the program itself changes the
// terminal or the handlers.
class HandledSignalsHeld {
 public:
  HandledSignalsHeld() {
    const sigset_t handled = handledSignalSet();
    sigprocmask(SIG_BLOCK, &handled, &before);
  }
  HandledSignalsHeld(const HandledSignalsHeld&) = delete;
  HandledSignalsHeld& operator=(const HandledSignalsHeld&) = delete;
  HandledSignalsHeld(HandledSignalsHeld&&) = delete;
  HandledSignalsHeld& operator=(HandledSignalsHeld&&) = delete;
  ~HandledSignalsHeld() { sigprocmask(SIG_SETMASK, &before, nullptr); }

 private:
  sigset_t before{};
};

bool readRetryingInterrupts(std::array<char, 32>& bytes) {
  ssize_t count = 0;
  do {
    count = read(STDIN_FILENO, bytes.data(), bytes.size());
  } while (count < 0 && errno == EINTR);
  return count > 0;
}

bool moreInputWithin(int milliseconds) {
  pollfd standardInput{STDIN_FILENO, POLLIN, 0};
  return poll(&standardInput, 1, milliseconds) > 0 && (standardInput.revents & POLLIN) != 0;
}

// Reads one key and swallows the rest of what it sent, so none of it
// reaches the shell after the program. A read in the background stops the
// run by SIGTTIN, as it stops any program.
void readOneKey() {
  std::array<char, 32> bytes{};
  if (!readRetryingInterrupts(bytes)) {
    return;
  }
  while (moreInputWithin(keyTailMilliseconds) && readRetryingInterrupts(bytes)) {
  }
}

void waitForTerminalKey() {
  std::optional<KeyWaitSignals> signals;
  {
    const HandledSignalsHeld held;
    signals.emplace();
    enterKeyMode();
  }
  readOneKey();
  const HandledSignalsHeld held;
  // TCSAFLUSH also drops anything typed after the key.
  leaveKeyMode(TCSAFLUSH);
  signals.reset();
}

}  // namespace

void SystemPlatform::waitForKeyPress() {
  if (isatty(STDIN_FILENO) != 0) {
    waitForTerminalKey();
  } else {
    // A pipe or a file: the next byte after the line stands for the key.
    std::cin.get();
  }
}
