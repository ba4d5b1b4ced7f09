#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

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

bool canSetUp(StandardOutput /*output*/) { return true; }

namespace {

struct Capture {
  int descriptor;
  std::string* target;
};

void collect(std::vector<Capture> captures) {
  std::vector<pollfd> pipes;
  pipes.reserve(captures.size());
  for (const Capture& capture : captures) {
    pipes.push_back({capture.descriptor, POLLIN, 0});
  }
  std::size_t open = pipes.size();
  while (open > 0) {
    if (poll(pipes.data(), pipes.size(), -1) < 0) {
      if (errno == EINTR) {
        continue;
      }
      break;
    }
    for (std::size_t i = 0; i < pipes.size(); ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) {
        continue;
      }
      std::array<char, 4096> bytes{};
      const ssize_t count = read(pipes[i].fd, bytes.data(), bytes.size());
      if (count > 0) {
        captures[i].target->append(bytes.data(), static_cast<std::size_t>(count));
      } else {
        close(pipes[i].fd);
        pipes[i].fd = -1;
        --open;
      }
    }
  }
}

struct TemporaryFile {
  std::string path;
  int descriptor = -1;
};

TemporaryFile makeTemporaryFile() {
  std::string path = "/tmp/silnia-file-XXXXXX";
  const int descriptor = mkstemp(path.data());
  if (descriptor < 0) {
    throw std::runtime_error("cannot create a temporary file");
  }
  return {path, descriptor};
}

// In the child, between fork and exec. `file` is the output file.
void connectOutput(StandardOutput output, int pipeEnd, const TemporaryFile& file) {
  switch (output) {
    case StandardOutput::file:
    case StandardOutput::fileWhoseCloseFails:
      dup2(file.descriptor, STDOUT_FILENO);
      close(file.descriptor);
      break;
    case StandardOutput::readOnlyFile: {
      // As the shell's 1<file does.
      const int readOnly = open(file.path.c_str(), O_RDONLY);
      dup2(readOnly, STDOUT_FILENO);
      close(readOnly);
      close(file.descriptor);
      break;
    }
    case StandardOutput::fullDevice: {
      const int full = open("/dev/full", O_WRONLY);
      dup2(full, STDOUT_FILENO);
      close(full);
      break;
    }
    case StandardOutput::closed:
      close(STDOUT_FILENO);
      break;
    default:
      dup2(pipeEnd, STDOUT_FILENO);
      break;
  }
  std::signal(SIGPIPE, output == StandardOutput::readerGoneSigpipeIgnored ? SIG_IGN : SIG_DFL);
}

bool readerGone(StandardOutput output) {
  return output == StandardOutput::readerGoneSigpipeIgnored ||
         output == StandardOutput::readerGoneSigpipeDefault;
}

// True if the child ended within the time; its status is then in `status`.
bool endsWithin(pid_t child, std::chrono::milliseconds time, int& status) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(child, &status, WNOHANG) == child) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return false;
}

// Fills the pipe's write end and leaves it non-blocking; returns the count.
std::size_t fillAndLeaveNonBlocking(int pipeEnd) {
  fcntl(pipeEnd, F_SETFL, fcntl(pipeEnd, F_GETFL) | O_NONBLOCK);
  const std::array<char, 4096> filler{};
  std::size_t filled = 0;
  ssize_t written = 0;
  while ((written = write(pipeEnd, filler.data(), filler.size())) > 0) {
    filled += static_cast<std::size_t>(written);
  }
  return filled;
}

// Fills the pipe, while blocking, until `room` bytes are free; returns the
// count written and sets `capacity`.
std::size_t fillLeavingRoom(int pipeEnd, std::size_t room, std::size_t& capacity) {
  capacity = static_cast<std::size_t>(fcntl(pipeEnd, F_GETPIPE_SZ));
  const std::string filler(capacity - room, '\0');
  std::size_t filled = 0;
  ssize_t written = 0;
  while (filled < filler.size() &&
         (written = write(pipeEnd, filler.data() + filled, filler.size() - filled)) > 0) {
    filled += static_cast<std::size_t>(written);
  }
  return filled;
}

// Waits until the pipe holds `count` bytes, or the child has ended (and
// is left to be waited for), or 10 s have passed.
void waitUntilPipeHolds(int pipeEnd, std::size_t count, pid_t child) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int held = 0;
  while (ioctl(pipeEnd, FIONREAD, &held) == 0 && static_cast<std::size_t>(held) < count &&
         std::chrono::steady_clock::now() < deadline) {
    siginfo_t ended{};
    if (waitid(P_PID, child, &ended, WEXITED | WNOHANG | WNOWAIT) == 0 && ended.si_pid == child) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Reads the program's standard output until it holds `text` or ends.
void readOutputUntil(int descriptor, const std::string& text, std::string& output) {
  std::array<char, 4096> bytes{};
  while (descriptor >= 0 && output.find(text) == std::string::npos) {
    const ssize_t count = read(descriptor, bytes.data(), bytes.size());
    if (count > 0) {
      output.append(bytes.data(), static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return;
    }
  }
}

// The second part of the input, if any; false if it was not fully written.
bool writeLaterInput(const RunSetup& setup, int inputEnd, int outputEnd, std::string& output) {
  if (setup.laterInput.empty()) {
    return true;
  }
  readOutputUntil(outputEnd, setup.laterInputAfterOutput, output);
  std::this_thread::sleep_for(setup.laterInputDelay);
  return write(inputEnd, setup.laterInput.data(), setup.laterInput.size()) ==
         static_cast<ssize_t>(setup.laterInput.size());
}

// What the program wrote to the file, which is then removed.
std::string takeTemporaryFile(const TemporaryFile& file) {
  std::string bytes;
  std::array<char, 4096> chunk{};
  ssize_t count = 0;
  while ((count = pread(
              file.descriptor, chunk.data(), chunk.size(), static_cast<off_t>(bytes.size()))) > 0) {
    bytes.append(chunk.data(), static_cast<std::size_t>(count));
  }
  close(file.descriptor);
  unlink(file.path.c_str());
  return bytes;
}

// strace's arguments for the faults of the run, the program last; none for
// a run without them. -P, for each file the run has, keeps the calls of the
// loader and of the sanitizers' runtime out; it needs the absolute path.
std::vector<std::string> straceArguments(const RunSetup& setup,
                                         const std::string& program,
                                         const std::string& outputPath,
                                         const std::string& inputPath) {
  std::vector<std::string> injections = setup.injections;
  if (setup.output == StandardOutput::fileWhoseCloseFails) {
    injections.emplace_back("close:error=EIO");
  }
  std::vector<std::string> arguments{"strace", "-o", "/dev/null"};
  for (const std::string& path : {outputPath, inputPath}) {
    if (!path.empty()) {
      arguments.insert(arguments.end(), {"-P", path});
    }
  }
  if (injections.empty()) {
    return {};
  }
  std::string traced;
  for (const std::string& injection : injections) {
    traced += (traced.empty() ? "" : ",") + injection.substr(0, injection.find(':'));
    arguments.insert(arguments.end(), {"-e", "inject=" + injection});
  }
  arguments.insert(arguments.end(), {"-e", "trace=" + traced, program});
  return arguments;
}

// An argument vector for exec, over `arguments`, which must outlive it.
std::vector<char*> execArguments(std::vector<std::string>& arguments) {
  std::vector<char*> pointers;
  pointers.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) {
    pointers.push_back(argument.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// A pseudo-terminal that nobody types on: the slave for the child, the
// master kept open by the test until the run has ended.
struct QuietTerminal {
  int master = -1;
  int slave = -1;
};

QuietTerminal openQuietTerminal() {
  QuietTerminal terminal;
  terminal.master = posix_openpt(O_RDWR | O_NOCTTY);
  const char* name =
      terminal.master >= 0 && grantpt(terminal.master) == 0 && unlockpt(terminal.master) == 0
          ? ptsname(terminal.master)
          : nullptr;
  terminal.slave = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
  if (terminal.slave < 0) {
    throw std::runtime_error("cannot open a pseudo-terminal");
  }
  return terminal;
}

// In the child, between fork and exec: the standard input that the setup
// asks for in place of the pipe or file.
void replaceInput(const RunSetup& setup, const QuietTerminal& terminal) {
  if (setup.inputClosed) {
    close(STDIN_FILENO);
  }
  if (setup.inputWriteOnly) {
    const int writeOnly = open("/dev/null", O_WRONLY);
    dup2(writeOnly, STDIN_FILENO);
    close(writeOnly);
  }
  if (terminal.slave >= 0) {
    dup2(terminal.slave, STDIN_FILENO);
    close(terminal.slave);
    close(terminal.master);
  }
}

// Standard input from `inputFile` where it is open, from a pipe of
// `standardInput` otherwise; `inputPath` names that file, for strace.
ProgramRun runOn(const std::string& standardInput,
                 const RunSetup& setup,
                 int inputFile,
                 const std::string& inputPath) {
  const std::string program = silniaProgramPath();
  std::array<int, 2> input{};
  std::array<int, 2> output{};
  std::array<int, 2> error{};
  if (pipe(input.data()) != 0 || pipe(output.data()) != 0 || pipe(error.data()) != 0) {
    throw std::runtime_error("cannot create pipes");
  }
  if (readerGone(setup.output)) {
    // Gone before the program starts, so that its very first write fails.
    close(output[0]);
    output[0] = -1;
  }
  std::size_t capacity = 0;
  const std::size_t room = setup.outputRoomBeforeReaderGoes;
  std::size_t filled = setup.outputFullAndNonBlocking ? fillAndLeaveNonBlocking(output[1]) : 0;
  if (room > 0) {
    filled = fillLeavingRoom(output[1], room, capacity);
  }
  const bool outputIsFile = setup.output == StandardOutput::file ||
                            setup.output == StandardOutput::fileWhoseCloseFails ||
                            setup.output == StandardOutput::readOnlyFile;
  const TemporaryFile outputFile = outputIsFile ? makeTemporaryFile() : TemporaryFile{};
  std::vector<std::string> straceCall = straceArguments(setup, program, outputFile.path, inputPath);
  std::vector<char*> strace = straceCall.empty() ? std::vector<char*>{} : execArguments(straceCall);
  const QuietTerminal terminal =
      setup.underNohupFromATerminal ? openQuietTerminal() : QuietTerminal{};
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(inputFile >= 0 ? inputFile : input[0], STDIN_FILENO);
    replaceInput(setup, terminal);
    if (setup.inputNonBlocking) {
      fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    }
    connectOutput(setup.output, output[1], outputFile);
    dup2(error[1], STDERR_FILENO);
    for (const int descriptor : {input[0], input[1], output[0], output[1], error[0], error[1]}) {
      if (descriptor >= 0) {
        close(descriptor);
      }
    }
    if (!setup.workingDirectory.empty() && chdir(setup.workingDirectory.c_str()) != 0) {
      _exit(126);
    }
    if (!strace.empty()) {
      // LeakSanitizer cannot work under ptrace; a sanitized build would fail
      // for that alone.
      const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
      const std::string withoutLeakCheck =
          std::string(sanitizerOptions != nullptr ? sanitizerOptions : "") + ":detect_leaks=0";
      setenv("ASAN_OPTIONS", withoutLeakCheck.c_str(), 1);
      execvp("strace", strace.data());
    } else if (setup.underNohupFromATerminal) {
      execlp("nohup", "nohup", program.c_str(), static_cast<char*>(nullptr));
    } else {
      execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    }
    _exit(127);
  }
  // The read end stays open here too, so that what the program left in
  // the pipe can be read after it has ended.
  close(output[1]);
  close(error[1]);
  if (terminal.slave >= 0) {
    close(terminal.slave);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::this_thread::sleep_for(setup.inputDelay);
  const ssize_t written = write(input[1], standardInput.data(), standardInput.size());
  ProgramRun run;
  if (room > 0) {
    waitUntilPipeHolds(output[0], capacity, child);
    close(output[0]);
    output[0] = -1;
  }
  const bool laterInputWritten = writeLaterInput(setup, input[1], output[0], run.standardOutput);
  int status = 0;
  run.endedWhileInputOpen =
      setup.inputHeldOpen.count() > 0 && endsWithin(child, setup.inputHeldOpen, status);
  close(input[1]);

  std::vector<Capture> captures{{error[0], &run.standardError}};
  if (output[0] >= 0) {
    captures.push_back({output[0], &run.standardOutput});
  }
  collect(captures);
  if (!run.endedWhileInputOpen) {
    waitpid(child, &status, 0);
  }
  collect({{input[0], &run.inputLeft}});
  if (terminal.master >= 0) {
    close(terminal.master);
  }
  run.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  if (outputFile.descriptor >= 0) {
    run.standardOutput = takeTemporaryFile(outputFile);
  }
  run.standardOutput.erase(0, filled);
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (written != static_cast<ssize_t>(standardInput.size()) || !laterInputWritten) {
    run.standardError += "[test: input not fully written]";
  }
  return run;
}

}  // namespace

ProgramRun runSilnia(const std::string& standardInput, const RunSetup& setup) {
  return runOn(standardInput, setup, -1, "");
}

namespace {

// The rest of an open file from its position on, as a next reader gets it.
std::string restOfFile(int descriptor) {
  std::string rest;
  std::array<char, 4096> chunk{};
  ssize_t count = 0;
  while ((count = read(descriptor, chunk.data(), chunk.size())) > 0) {
    rest.append(chunk.data(), static_cast<std::size_t>(count));
  }
  return rest;
}

}  // namespace

ProgramRun runSilniaOnFile(const std::string& fileContents, const RunSetup& setup) {
  const TemporaryFile file = makeTemporaryFile();
  if (write(file.descriptor, fileContents.data(), fileContents.size()) !=
      static_cast<ssize_t>(fileContents.size())) {
    throw std::runtime_error("cannot write the input file");
  }
  const int shared = open(file.path.c_str(), O_RDONLY);
  ProgramRun run = runOn("", setup, shared, file.path);
  run.inputLeft = restOfFile(shared);
  close(shared);
  close(file.descriptor);
  unlink(file.path.c_str());
  return run;
}

ProgramRun runSilniaOnPath(const std::string& path) {
  const int opened = open(path.c_str(), O_RDONLY);
  if (opened < 0) {
    throw std::runtime_error("cannot open " + path);
  }
  ProgramRun run = runOn("", RunSetup{}, opened, path);
  close(opened);
  return run;
}

std::vector<ProgramRun> runSilniaInTurnOnOneFile(const std::string& fileContents, int runs) {
  const TemporaryFile file = makeTemporaryFile();
  if (write(file.descriptor, fileContents.data(), fileContents.size()) !=
      static_cast<ssize_t>(fileContents.size())) {
    throw std::runtime_error("cannot write the input file");
  }
  // One open file, whose position the runs share, as in { silnia; silnia; } <file.
  const int shared = open(file.path.c_str(), O_RDONLY);
  std::vector<ProgramRun> done;
  done.reserve(static_cast<std::size_t>(runs));
  for (int run = 0; run < runs; ++run) {
    done.push_back(runOn("", RunSetup{}, shared, file.path));
  }
  close(shared);
  close(file.descriptor);
  unlink(file.path.c_str());
  return done;
}

std::string withPlatformLineEnds(const std::string& text) { return text; }
