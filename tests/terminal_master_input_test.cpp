// Standard input the master side of a pseudo-terminal: it carries what is
// written into the slave, as a pipe does, whether or not the slave is some
// session's controlling terminal. The run reads its line and its key there
// as from a stream, and a continue does not set it spinning.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

constexpr auto patience = 10s;

// The CPU time a running process has used so far, from /proc.
std::chrono::milliseconds cpuTimeOf(pid_t process) {
  std::ifstream stat("/proc/" + std::to_string(process) + "/stat");
  const std::string line{std::istreambuf_iterator<char>(stat), {}};
  // The fields after the command's name, which ends with the last ')'.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::vector<std::string> values{std::istream_iterator<std::string>(fields), {}};
  if (values.size() < 13) {
    throw std::runtime_error("no CPU time for process " + std::to_string(process));
  }
  const long ticks = std::stol(values[11]) + std::stol(values[12]);
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

// A session of its own whose controlling terminal is the slave, as a shell
// on that terminal would be.
class SlaveSessionHolder {
 public:
  explicit SlaveSessionHolder(int slave) {
    std::array<int, 2> ready{};
    if (pipe(ready.data()) != 0) {
      throw std::runtime_error("no pipe");
    }
    holder = fork();
    if (holder == 0) {
      close(ready[0]);
      if (setsid() == -1 || ioctl(slave, TIOCSCTTY, 0) != 0) {
        _exit(1);
      }
      const char byte = 'R';
      if (write(ready[1], &byte, 1) != 1) {
        _exit(1);
      }
      for (;;) {
        pause();
      }
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!started) {
      throw std::runtime_error("the slave's session did not start");
    }
  }
  SlaveSessionHolder(const SlaveSessionHolder&) = delete;
  SlaveSessionHolder& operator=(const SlaveSessionHolder&) = delete;
  ~SlaveSessionHolder() {
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }

 private:
  pid_t holder = -1;
};

// The program with standard input on the master, standard output and
// standard error on one pipe, in a session of its own.
class RunOnMaster {
 public:
  explicit RunOnMaster(int master) {
    std::array<int, 2> output{};
    if (pipe(output.data()) != 0) {
      throw std::runtime_error("no pipe");
    }
    const std::string path = silniaProgramPath();
    program = fork();
    if (program == 0) {
      setsid();
      dup2(master, STDIN_FILENO);
      dup2(output[1], STDOUT_FILENO);
      dup2(output[1], STDERR_FILENO);
      closefrom(STDERR_FILENO + 1);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(output[1]);
    outputRead = output[0];
  }
  RunOnMaster(const RunOnMaster&) = delete;
  RunOnMaster& operator=(const RunOnMaster&) = delete;
  ~RunOnMaster() {
    if (program > 0) {
      kill(program, SIGKILL);
      waitpid(program, nullptr, 0);
    }
    close(outputRead);
  }

  // Reads the output until it ends with `text`; false after the patience.
  bool outputUntil(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (output.size() < text.size() ||
           output.compare(output.size() - text.size(), text.size(), text) != 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd readable{outputRead, POLLIN, 0};
      if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0) {
        return false;
      }
      std::array<char, 4096> bytes{};
      const ssize_t count = read(outputRead, bytes.data(), bytes.size());
      if (count <= 0) {
        return false;
      }
      output.append(bytes.data(), static_cast<std::size_t>(count));
    }
    return true;
  }

  // The exit status, or -1 where the run has not ended within the patience.
  int waitForEnd() {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    int status = 0;
    while (waitpid(program, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        return -1;
      }
      std::this_thread::sleep_for(10ms);
    }
    program = -1;
    return status;
  }

  [[nodiscard]] pid_t pid() const { return program; }
  [[nodiscard]] const std::string& outputSoFar() const { return output; }

 private:
  pid_t program = -1;
  int outputRead = -1;
  std::string output;
};

struct SlaveCase : NamedCase<SlaveCase> {
  bool slaveIsAnotherSessionsTerminal;
};

class TerminalMasterInput : public testing::TestWithParam<SlaveCase> {};

TEST_P(TerminalMasterInput, TakesTheLineAndTheKeyWrittenIntoTheSlave) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios slaveSettings{};
  ASSERT_EQ(tcgetattr(slave, &slaveSettings), 0);
  std::unique_ptr<SlaveSessionHolder> holder;
  if (GetParam().slaveIsAnotherSessionsTerminal) {
    holder = std::make_unique<SlaveSessionHolder>(slave);
  }
  {
    RunOnMaster run{master};
    ASSERT_EQ(write(slave, "5\n", 2), 2);
    const std::string shown = expected::resultRun("5", "120");
    ASSERT_TRUE(run.outputUntil(shown)) << run.outputSoFar();
    // A continue while the run waits for its key: no spinning after it.
    std::this_thread::sleep_for(100ms);
    ASSERT_EQ(kill(run.pid(), SIGCONT), 0);
    const std::chrono::milliseconds before = cpuTimeOf(run.pid());
    std::this_thread::sleep_for(1s);
    EXPECT_LT(cpuTimeOf(run.pid()) - before, 100ms);
    ASSERT_EQ(write(slave, "x", 1), 1);
    const int status = run.waitForEnd();
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(run.outputSoFar(), shown);
  }
  termios slaveSettingsAfter{};
  ASSERT_EQ(tcgetattr(slave, &slaveSettingsAfter), 0);
  EXPECT_EQ(slaveSettingsAfter.c_lflag, slaveSettings.c_lflag);
  close(slave);
  close(master);
}

INSTANTIATE_TEST_SUITE_P(Slaves,
                         TerminalMasterInput,
                         testing::Values(SlaveCase{{"SlaveIsNobodysControllingTerminal"}, false},
                                         SlaveCase{{"SlaveIsAnotherSessionsControllingTerminal"},
                                                   true}),
                         caseName);

}  // namespace
