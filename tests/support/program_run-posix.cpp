#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include "program_run.h"

std::string silniaProgramPath() {
  std::array<char, 4096> path{};
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) {
    throw std::runtime_error("cannot find the test program");
  }
  std::string directory(path.data(), static_cast<std::size_t>(length));
  directory.erase(directory.rfind('/') + 1);
  return directory + "silnia";
}

namespace {

void collect(int outputPipe, int errorPipe, ProgramRun& run) {
  std::array<pollfd, 2> pipes{{{outputPipe, POLLIN, 0}, {errorPipe, POLLIN, 0}}};
  std::array<std::string*, 2> targets{&run.standardOutput, &run.standardError};
  int open = 2;
  while (open > 0) {
    if (poll(pipes.data(), pipes.size(), -1) < 0 && errno != EINTR) {
      break;
    }
    for (std::size_t i = 0; i < pipes.size(); ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) {
        continue;
      }
      std::array<char, 4096> bytes{};
      const ssize_t count = read(pipes[i].fd, bytes.data(), bytes.size());
      if (count > 0) {
        targets[i]->append(bytes.data(), static_cast<std::size_t>(count));
      } else {
        close(pipes[i].fd);
        pipes[i].fd = -1;
        --open;
      }
    }
  }
}

}  // namespace

ProgramRun runSilnia(const std::string& standardInput, const std::string& workingDirectory) {
  const std::string program = silniaProgramPath();
  std::array<int, 2> input{};
  std::array<int, 2> output{};
  std::array<int, 2> error{};
  if (pipe(input.data()) != 0 || pipe(output.data()) != 0 || pipe(error.data()) != 0) {
    throw std::runtime_error("cannot create pipes");
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(input[0], STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(error[1], STDERR_FILENO);
    for (const int descriptor : {input[0], input[1], output[0], output[1], error[0], error[1]}) {
      close(descriptor);
    }
    if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0) {
      _exit(126);
    }
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(input[0]);
  close(output[1]);
  close(error[1]);
  std::signal(SIGPIPE, SIG_IGN);
  const ssize_t written = write(input[1], standardInput.data(), standardInput.size());
  close(input[1]);

  ProgramRun run;
  collect(output[0], error[0], run);
  int status = 0;
  waitpid(child, &status, 0);
  run.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (written != static_cast<ssize_t>(standardInput.size())) {
    run.standardError += "[test: input not fully written]";
  }
  return run;
}

std::string withPlatformLineEnds(const std::string& text) { return text; }
