#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <iostream>

#include "cp852_terminal.h"
#include "platform.h"

namespace {

// Signals that would end the program while the terminal has no echo.
constexpr std::array<int, 4> endingSignals{SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// Bytes of one key that may still be on their way, like the rest of an
// arrow key's escape sequence.
constexpr int keyTailMilliseconds = 50;

termios terminalBeforeKeyWait{};

extern "C" void restoreTerminalAndResignal(int signalNumber) {
  tcsetattr(STDIN_FILENO, TCSANOW, &terminalBeforeKeyWait);
  std::signal(signalNumber, SIG_DFL);
  // Delivered with its default action once this handler returns.
  std::raise(signalNumber);
}

class EndingSignalsRestoreTerminal {
 public:
  EndingSignalsRestoreTerminal() {
    struct sigaction restoring {};
    restoring.sa_handler = restoreTerminalAndResignal;
    sigemptyset(&restoring.sa_mask);
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
      sigaction(endingSignals[i], nullptr, &previous[i]);
      // An ignored signal ends nothing, so it stays ignored.
      if (previous[i].sa_handler != SIG_IGN) {
        sigaction(endingSignals[i], &restoring, nullptr);
      }
    }
  }
  EndingSignalsRestoreTerminal(const EndingSignalsRestoreTerminal&) = delete;
  EndingSignalsRestoreTerminal& operator=(const EndingSignalsRestoreTerminal&) = delete;
  EndingSignalsRestoreTerminal(EndingSignalsRestoreTerminal&&) = delete;
  EndingSignalsRestoreTerminal& operator=(EndingSignalsRestoreTerminal&&) = delete;
  ~EndingSignalsRestoreTerminal() {
    for (std::size_t i = 0; i < endingSignals.size(); ++i) {
      sigaction(endingSignals[i], &previous[i], nullptr);
    }
  }

 private:
  std::array<struct sigaction, endingSignals.size()> previous{};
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
// reaches the shell after the program.
void readOneKey() {
  std::array<char, 32> bytes{};
  if (!readRetryingInterrupts(bytes)) {
    return;
  }
  while (moreInputWithin(keyTailMilliseconds) && readRetryingInterrupts(bytes)) {
  }
}

void waitForTerminalKey() {
  termios keyMode{};
  if (tcgetattr(STDIN_FILENO, &keyMode) != 0) {
    return;
  }
  terminalBeforeKeyWait = keyMode;
  const EndingSignalsRestoreTerminal signalGuard;
  keyMode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  keyMode.c_cc[VMIN] = 1;
  keyMode.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &keyMode) == 0) {
    readOneKey();
  }
  // TCSAFLUSH also drops anything typed after the key.
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &terminalBeforeKeyWait);
}

}  // namespace

void prepareConsole() {
  if (isatty(STDOUT_FILENO) == 0) {
    return;
  }
  // Never freed: std::cout flushes through it until the very end.
  static auto* terminalBuffer = new Cp852ToUtf8Buffer(*std::cout.rdbuf());
  std::cout.rdbuf(terminalBuffer);
}

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
  timespec remaining{static_cast<std::time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void SystemPlatform::waitForKeyPress() {
  if (isatty(STDIN_FILENO) != 0) {
    waitForTerminalKey();
  } else {
    // A pipe or a file: the next byte after the line stands for the key.
    std::cin.get();
  }
}

void SystemPlatform::endProcess(int status) { std::exit(status); }
