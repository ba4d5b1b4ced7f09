// The program on a pseudo-terminal, as a user at a Linux terminal meets it:
// the prompt shows before anything is typed, the Polish letters are UTF-8,
// and the key wait takes one key without echo and leaves the terminal
// settings as they were, also when a signal ends the program during it.
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>

#include "expected_output.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

constexpr auto patience = 10s;

bool sameSettings(const termios& left, const termios& right) {
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (left.c_cc[i] != right.c_cc[i]) {
      return false;
    }
  }
  return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag &&
         left.c_cflag == right.c_cflag && left.c_lflag == right.c_lflag;
}

class TerminalSession {
 public:
  TerminalSession() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    tcgetattr(slave, &settingsBefore);
    const std::string program = silniaProgramPath();
    child = fork();
    if (child == 0) {
      becomeProgramOnTerminal(program);
    }
  }
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  TerminalSession(TerminalSession&&) = delete;
  TerminalSession& operator=(TerminalSession&&) = delete;
  ~TerminalSession() {
    if (child > 0) {
      kill(child, SIGKILL);
      waitpid(child, nullptr, 0);
    }
    close(master);
    close(slave);
  }

  // Reads until the transcript holds the text; false on timeout.
  bool readUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (transcript.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > deadline) {
        return false;
      }
      readSome(100);
    }
    return true;
  }

  // Everything the program has written, once it has ended.
  const std::string& fullTranscript() {
    while (readSome(0)) {
    }
    return transcript;
  }

  void type(const std::string& keys) const {
    ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  [[nodiscard]] bool waitForEchoOff() const {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < deadline) {
      if ((settings().c_lflag & ECHO) == 0) {
        return true;
      }
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  int waitForEnd() {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (waitpid(child, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        return -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    child = -1;
    return status;
  }

  [[nodiscard]] termios settings() const {
    termios now{};
    tcgetattr(slave, &now);
    return now;
  }

  [[nodiscard]] int unreadInput() const {
    int count = -1;
    ioctl(slave, FIONREAD, &count);
    return count;
  }

  [[nodiscard]] pid_t pid() const { return child; }
  [[nodiscard]] const termios& settingsAtStart() const { return settingsBefore; }

 private:
  [[noreturn]] void becomeProgramOnTerminal(const std::string& program) const {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    dup2(slave, STDERR_FILENO);
    close(master);
    close(slave);
    const rlimit noCoreFile{0, 0};
    setrlimit(RLIMIT_CORE, &noCoreFile);
    for (const int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
      std::signal(signalNumber, SIG_DFL);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  bool readSome(int timeoutMilliseconds) {
    pollfd terminal{master, POLLIN, 0};
    if (poll(&terminal, 1, timeoutMilliseconds) <= 0) {
      return false;
    }
    std::array<char, 4096> bytes{};
    const ssize_t count = read(master, bytes.data(), bytes.size());
    if (count <= 0) {
      return false;
    }
    transcript.append(bytes.data(), static_cast<std::size_t>(count));
    return true;
  }

  int master = -1;
  int slave = -1;
  pid_t child = -1;
  termios settingsBefore{};
  std::string transcript;
};

std::string shownPrompt() { return expected::terminalForm(expected::title() + expected::prompt()); }

std::string shownResultForFive() {
  return expected::terminalForm(expected::resultLine("5", "120") + expected::closingNotice());
}

void answerFiveAndReachKeyWait(TerminalSession& session) {
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n");
  ASSERT_TRUE(session.readUntil(shownResultForFive()));
  ASSERT_TRUE(session.waitForEchoOff());
}

TEST(Terminal, ShowsTitleAndPromptInUtf8BeforeAnythingIsTyped) {
  TerminalSession session;
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  EXPECT_EQ(session.fullTranscript(), shownPrompt());
}

TEST(Terminal, KeyWaitTakesOneKeyWithoutEchoAndRestoresSettings) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));

  session.type("\033[A");  // an arrow key: three bytes for one key

  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The typed line is the terminal's echo; nothing of the arrow key shows.
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5\r\n" + shownResultForFive());
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
  EXPECT_EQ(session.unreadInput(), 0);
}

struct EndingSignal {
  const char* name;
  int signalNumber;
  std::string typed;  // empty: sent with kill
};

void PrintTo(const EndingSignal& testCase, std::ostream* output) { *output << testCase.name; }

class TerminalSignal : public testing::TestWithParam<EndingSignal> {};

TEST_P(TerminalSignal, EndsTheProgramAndRestoresSettings) {
  TerminalSession session;
  ASSERT_NO_FATAL_FAILURE(answerFiveAndReachKeyWait(session));

  if (GetParam().typed.empty()) {
    kill(session.pid(), GetParam().signalNumber);
  } else {
    session.type(GetParam().typed);
  }

  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), GetParam().signalNumber);
  EXPECT_TRUE(sameSettings(session.settings(), session.settingsAtStart()));
}

INSTANTIATE_TEST_SUITE_P(Signals,
                         TerminalSignal,
                         testing::Values(EndingSignal{"CtrlC", SIGINT, "\x03"},
                                         EndingSignal{"CtrlBackslash", SIGQUIT, "\x1c"},
                                         EndingSignal{"Terminate", SIGTERM, ""},
                                         EndingSignal{"HangUp", SIGHUP, ""}),
                         [](const testing::TestParamInfo<EndingSignal>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
