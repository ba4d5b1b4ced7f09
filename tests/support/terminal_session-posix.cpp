#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

#include "program_run.h"

namespace terminal {

using namespace std::chrono_literals;

namespace {
constexpr auto patience = 10s;
}  // namespace

bool sameSettings(const termios& left, const termios& right) {
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (left.c_cc[i] != right.c_cc[i]) {
      return false;
    }
  }
  return left.c_iflag == right.c_iflag && left.c_oflag == right.c_oflag &&
         left.c_cflag == right.c_cflag && left.c_lflag == right.c_lflag;
}

SessionStart ownSession() { return {}; }
SessionStart underShellLeavingSettings() {
  SessionStart start;
  start.underShell = true;
  return start;
}
SessionStart underShellRestoringSettings() {
  SessionStart start = underShellLeavingSettings();
  start.shellRestoresSettings = true;
  return start;
}
SessionStart withSignalIgnored(int signalNumber, SessionStart start) {
  start.ignoredSignal = signalNumber;
  return start;
}
SessionStart withCtrlZIgnored(SessionStart start) { return withSignalIgnored(SIGTSTP, start); }
SessionStart withOutputToFullDevice(SessionStart start) {
  start.outputToFullDevice = true;
  return start;
}
SessionStart withNonBlockingInput(SessionStart start) {
  start.inputNonBlocking = true;
  return start;
}
SessionStart withNonCanonicalInput(SessionStart start) {
  start.inputNonCanonical = true;
  return start;
}
SessionStart withTerminalNotControlling(SessionStart start) {
  start.terminalNotControlling = true;
  return start;
}

TerminalSession::TerminalSession(SessionStart start) : start(start) {
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  if (start.inputNonCanonical) {
    leaveNonCanonical(slave);
  }
  tcgetattr(slave, &settingsBefore);
  std::array<int, 2> commandPipe{};
  std::array<int, 2> reportPipe{};
  if (pipe(commandPipe.data()) != 0 || pipe(reportPipe.data()) != 0) {
    throw std::runtime_error("no pipes");
  }
  const std::string path = silniaProgramPath();
  child = fork();
  if (child == 0) {
    close(commandPipe[1]);
    close(reportPipe[0]);
    if (start.underShell) {
      runShell(path, commandPipe[0], reportPipe[1]);
    }
    setsid();
    becomeProgramOnTerminal(path);
  }
  close(commandPipe[0]);
  close(reportPipe[1]);
  commands = commandPipe[1];
  reports = reportPipe[0];
  program = start.underShell ? readReport() : child;
}

TerminalSession::~TerminalSession() {
  if (program > 0 && program != child) {
    kill(program, SIGKILL);
  }
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  for (const int descriptor : {master, slave, commands, reports}) {
    close(descriptor);
  }
}

bool TerminalSession::readUntil(const std::string& text) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (transcript.find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    readSome(100);
  }
  return true;
}

const std::string& TerminalSession::fullTranscript() {
  while (readSome(0)) {
  }
  return transcript;
}

void TerminalSession::type(const std::string& keys) const {
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void TerminalSession::tellShell(char command) const { ASSERT_EQ(write(commands, &command, 1), 1); }

bool TerminalSession::waitForEchoOff() const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if ((settings().c_lflag & ECHO) == 0) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

int TerminalSession::nextChange() {
  if (start.underShell) {
    const int status = readReport();
    if (status != -1 && !WIFSTOPPED(status)) {
      program = -1;
    }
    return status;
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (waitpid(child, &status, WNOHANG | WUNTRACED) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  if (!WIFSTOPPED(status)) {
    child = -1;
    program = -1;
  }
  return status;
}

bool TerminalSession::unchangedFor(std::chrono::milliseconds time) {
  if (start.underShell) {
    pollfd report{reports, POLLIN, 0};
    return poll(&report, 1, static_cast<int>(time.count())) == 0;
  }
  std::this_thread::sleep_for(time);
  int status = 0;
  return waitpid(child, &status, WNOHANG | WUNTRACED) == 0;
}

// The state follows the name in brackets, which may itself hold brackets.
bool TerminalSession::isStopped() const {
  std::ifstream stat{"/proc/" + std::to_string(program) + "/stat"};
  const std::string line{std::istreambuf_iterator<char>{stat}, std::istreambuf_iterator<char>{}};
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) {
    throw std::runtime_error("no state of the program in /proc");
  }
  return line[nameEnd + 2] == 'T';
}

termios TerminalSession::settings() const {
  termios now{};
  tcgetattr(slave, &now);
  return now;
}

void TerminalSession::changeSettings(const termios& changed) const {
  tcsetattr(slave, TCSANOW, &changed);
}

std::string TerminalSession::unreadLine() const {
  pollfd input{slave, POLLIN, 0};
  std::array<char, 256> bytes{};
  if (poll(&input, 1, 0) <= 0) {
    return {};
  }
  const ssize_t count = read(slave, bytes.data(), bytes.size());
  return count > 0 ? std::string(bytes.data(), static_cast<std::size_t>(count)) : std::string{};
}

int TerminalSession::unreadInput() const {
  int count = -1;
  ioctl(slave, FIONREAD, &count);
  return count;
}

bool TerminalSession::waitForOtherForeground() const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t foreground = tcgetpgrp(master);
    if (foreground > 0 && foreground != program) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

void TerminalSession::leaveNonCanonical(int terminal) {
  termios settings{};
  tcgetattr(terminal, &settings);
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  tcsetattr(terminal, TCSANOW, &settings);
}

void TerminalSession::runShell(const std::string& path, int commandInput, int reportOutput) {
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  // A shell changes the terminal also while a job has the foreground.
  std::signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    close(commandInput);
    close(reportOutput);
    setpgid(0, 0);
    tcsetpgrp(slave, getpid());
    becomeProgramOnTerminal(path);
  }
  setpgid(job, job);
  tcsetpgrp(slave, job);
  writeReport(reportOutput, job);
  pid_t otherGroup = -1;
  for (;;) {
    int status = 0;
    if (waitpid(job, &status, WNOHANG | WUNTRACED) == job) {
      if (WIFSTOPPED(status)) {
        tcsetpgrp(slave, getpgrp());
        if (start.shellRestoresSettings) {
          tcsetattr(slave, TCSADRAIN, &settingsBefore);
        }
      }
      writeReport(reportOutput, status);
      if (!WIFSTOPPED(status)) {
        _exit(0);
      }
    }
    pollfd command{commandInput, POLLIN, 0};
    if (poll(&command, 1, 10) > 0) {
      char letter = 0;
      if (read(commandInput, &letter, 1) != 1) {
        kill(job, SIGKILL);
        _exit(0);
      }
      obey(letter, job, otherGroup);
    }
  }
}

void TerminalSession::obey(char letter, pid_t job, pid_t& otherGroup) const {
  switch (letter) {
    case shell::foreground:
      tcsetpgrp(slave, job);
      kill(-job, SIGCONT);
      break;
    case shell::background:
      kill(-job, SIGCONT);
      break;
    case shell::terminate:
      kill(-job, SIGTERM);
      kill(-job, SIGCONT);
      break;
    case shell::otherGroupTakesTerminal:
      otherGroup = fork();
      if (otherGroup == 0) {
        takeTerminalForOwnGroup();
      }
      break;
    case shell::otherGroupEnds:
      kill(otherGroup, SIGKILL);
      waitpid(otherGroup, nullptr, 0);
      break;
    default:
      break;
  }
}

void TerminalSession::takeTerminalForOwnGroup() const {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::signal(SIGTTOU, SIG_IGN);
  setpgid(0, 0);
  tcsetpgrp(slave, getpgrp());
  for (;;) {
    pause();
  }
}

void TerminalSession::writeReport(int reportOutput, int value) {
  if (write(reportOutput, &value, sizeof value) != sizeof value) {
    _exit(1);
  }
}

int TerminalSession::readReport() const {
  pollfd report{reports, POLLIN, 0};
  int value = -1;
  if (poll(&report, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0 ||
      read(reports, &value, sizeof value) != sizeof value) {
    return -1;
  }
  return value;
}

void TerminalSession::becomeProgramOnTerminal(const std::string& path) const {
  if (!start.terminalNotControlling) {
    ioctl(slave, TIOCSCTTY, 0);
  }
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  if (start.outputToFullDevice) {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
  }
  dup2(slave, STDERR_FILENO);
  for (const int descriptor : {master, slave}) {
    close(descriptor);
  }
  const rlimit noCoreFile{0, 0};
  setrlimit(RLIMIT_CORE, &noCoreFile);
  for (const int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    std::signal(signalNumber, SIG_DFL);
  }
  if (start.ignoredSignal != 0) {
    std::signal(start.ignoredSignal, SIG_IGN);
  }
  if (start.inputNonBlocking) {
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  }
  execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

bool TerminalSession::readSome(int timeoutMilliseconds) {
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

}  // namespace terminal
