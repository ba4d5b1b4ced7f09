/*
 * Runs the program on a pseudo-terminal, as a direct child or as a job of a small shell forked in
 * between, while the test types, reads, sends signals and looks into /proc. The test keeps the
 * master and a slave of its own; the program gets the slave as its standard streams. Under the
 * shell, single letters go down one pipe as commands, and ints come back up another: first the
 * job's pid, then its wait statuses. Helpers forked by the shell borrow the foreground, and those
 * that give it back report with a byte on a third pipe. Waits for a change poll against a
 * deadline.
 */
#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "program_run.h"

namespace terminal {

using namespace std::chrono_literals;

namespace {
// Bounds the waits that take no time of their own, so that a program that hangs fails its test
// instead of blocking it.
constexpr auto patience = 10s;

// Through syscall(): glibc 2.36's <sys/pidfd.h> declares its wrappers
// without C linkage.
int processDescriptor(pid_t process) {
  // The descriptor stands for this one process, so a signal sent through it cannot reach a
  // stranger that was later given the same pid. It is -1 where the call fails.
  return static_cast<int>(syscall(SYS_pidfd_open, process, 0));
}
}  // namespace

// Goes field by field, as the structure may hold padding. The line discipline and the separate
// speed fields do not count.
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
// The start comes by value and goes back changed, so that calls nest:
// withCtrlZIgnored(underShellLeavingSettings()) gives a shell whose job ignores SIGTSTP.
SessionStart withSignalIgnored(int signalNumber, SessionStart start) {
  start.ignoredSignal = signalNumber;
  return start;
}
SessionStart withCtrlZIgnored(SessionStart start) {
  return withSignalIgnored(SIGTSTP, std::move(start));
}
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
SessionStart withMinZeroTimeZero(SessionStart start) {
  start.inputMinZeroTimeZero = true;
  return start;
}
SessionStart withRawInput(SessionStart start) {
  start.inputRaw = true;
  return start;
}
SessionStart withSignalBlocked(int signalNumber, SessionStart start) {
  start.blockedSignal = signalNumber;
  return start;
}
// There is room for one preloaded library: of this call and the three others that set one, the
// last applied wins.
SessionStart withFaultInKeyWait(SessionStart start) {
  start.preloadedLibrary = SILNIA_FAULT_IN_KEY_WAIT;
  return start;
}
SessionStart withSettingsUnreadableAfterKey(SessionStart start) {
  start.preloadedLibrary = SILNIA_SETTINGS_UNREADABLE_AFTER_KEY;
  return start;
}
SessionStart withKeyModeRefused(SessionStart start) {
  start.preloadedLibrary = SILNIA_KEY_MODE_REFUSED;
  return start;
}
SessionStart withManualClock(std::string clockFile, SessionStart start) {
  start.preloadedLibrary = SILNIA_MANUAL_CLOCK;
  start.clockFile = std::move(clockFile);
  return start;
}
SessionStart withOutputToHeldPipe(SessionStart start) {
  start.outputToHeldPipe = true;
  return start;
}
SessionStart underLineEditingShell() {
  SessionStart start = underShellLeavingSettings();
  start.shellEditsLines = true;
  return start;
}

SessionStart runningShellCommand(std::string command) {
  SessionStart start;
  start.shellCommand = std::move(command);
  return start;
}

// With VMIN 1 and VTIME 0 a read waits for one byte without a time limit. ISIG stays as it was, so
// Ctrl-C can still raise its signal.
termios lineEditorSettings(termios settings) {
  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  return settings;
}

// An empty list means no strace at all, since becomeProgramOnTerminal goes by whether there are
// options.
SessionStart underStrace(std::vector<std::string> options, SessionStart start) {
  start.straceOptions = std::move(options);
  return start;
}

// The terminal and the pipes are opened before the fork, because the child gets at them only
// through inherited descriptors.
TerminalSession::TerminalSession(const SessionStart& start) : start(start) {
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  // A raw start alone gives VMIN 1 with ICANON and ECHO off; a start with MIN 0 alone gives VMIN 0
  // and keeps the echo.
  if (start.inputNonCanonical || start.inputMinZeroTimeZero || start.inputRaw) {
    leaveNonCanonical(slave, start.inputMinZeroTimeZero ? 0 : 1, !start.inputRaw);
  }
  // Read after the change above, so that a shell that restores settings puts the non-canonical
  // ones back, not those of a fresh terminal.
  tcgetattr(slave, &settingsBefore);
  std::array<int, 2> commandPipe{};
  std::array<int, 2> reportPipe{};
  std::array<int, 2> helperDonePipe{};
  if (pipe(commandPipe.data()) != 0 || pipe(reportPipe.data()) != 0 ||
      pipe2(helperDonePipe.data(), O_CLOEXEC) != 0) {
    throw std::runtime_error("no pipes");
  }
  helperDoneInput = helperDonePipe[0];
  helperDoneOutput = helperDonePipe[1];
  if (start.outputToHeldPipe) {
    std::array<int, 2> outputPipe{};
    if (pipe2(outputPipe.data(), O_CLOEXEC) != 0) {
      throw std::runtime_error("no pipe for the output");
    }
    heldOutputRead = outputPipe[0];
    heldOutputWrite = outputPipe[1];
    // Lets drainOutputPipe stop at an empty pipe. The write end stays blocking, so the program
    // waits once the pipe is full.
    fcntl(heldOutputRead, F_SETFL, O_NONBLOCK);
  }
  const std::string path = silniaProgramPath();
  child = fork();
  if (child == 0) {
    // A shell that kept the write end of its own command pipe would never see it end when the test
    // goes.
    close(commandPipe[1]);
    close(reportPipe[0]);
    if (start.underShell) {
      runShell(path, commandPipe[0], reportPipe[1]);
    }
    // A new session has no controlling terminal yet, which is what lets becomeProgramOnTerminal
    // make the slave one, or leave it out.
    setsid();
    becomeProgramOnTerminal(path);
  }
  close(commandPipe[0]);
  close(reportPipe[1]);
  commands = commandPipe[1];
  reports = reportPipe[0];
  // Under the shell the program is a grandchild, and its pid is the first report; `child` is then
  // the shell. This report must be taken here, or nextChange would read the pid as a status.
  program = start.underShell ? readReport() : child;
  // The program cannot have ended yet: it waits for its line.
  programDescriptor = program > 0 ? processDescriptor(program) : -1;
}

// The source gives its descriptor up, so that it is closed once, by the new owner.
ProgramSignals::ProgramSignals(ProgramSignals&& other) noexcept : descriptor(other.descriptor) {
  other.descriptor = -1;
}

ProgramSignals::~ProgramSignals() {
  if (descriptor != -1) {
    close(descriptor);
  }
}

// False without a descriptor, and also once the process has ended and been reaped.
bool ProgramSignals::send(int signalNumber) const {
  return descriptor != -1 &&
         syscall(SYS_pidfd_send_signal, descriptor, signalNumber, nullptr, 0) == 0;
}

bool TerminalSession::signal(int signalNumber) const {
  if (program <= 0 || programDescriptor == -1) {
    ADD_FAILURE() << "no program left to send signal " << signalNumber << " to";
    return false;
  }
  // ProgramSignals closes what it holds, so it gets a duplicate and the session keeps its own
  // descriptor for later signals.
  return ProgramSignals{dup(programDescriptor)}.send(signalNumber);
}

// The handle has a duplicate of its own and may outlive the session. With no program left it holds
// -1, and its send returns false.
ProgramSignals TerminalSession::signalsToTheProgram() const {
  return ProgramSignals{program > 0 && programDescriptor != -1 ? dup(programDescriptor) : -1};
}

TerminalSession::~TerminalSession() {
  // A job of the shell is not the test's child, and killing the shell would not surely end it, so
  // it is killed first. The temporary closes the descriptor, hence the -1 below: the loop must not
  // close that number again.
  if (program > 0 && program != child) {
    // Gone already where the shell has reaped it.
    [[maybe_unused]] const bool killed = ProgramSignals{programDescriptor}.send(SIGKILL);
    programDescriptor = -1;
  }
  if (child > 0) {
    // SIGKILL ends a stopped child too, so the waitpid after it does not hang.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  // Some are -1 by now, such as master after hangUp; close then only fails with EBADF.
  for (const int descriptor : {master,
                               slave,
                               programDescriptor,
                               commands,
                               reports,
                               helperDoneInput,
                               helperDoneOutput,
                               heldOutputRead,
                               heldOutputWrite}) {
    close(descriptor);
  }
}

// Searches everything shown since the start, so a text that was already read is found at once, and
// a second showing of it cannot be waited for this way.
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

// Takes what is there without waiting, so it is complete only when the program writes no more. The
// reference is to the session's own text, which later reads extend.
const std::string& TerminalSession::fullTranscript() {
  while (readSome(0)) {
  }
  return transcript;
}

// Bytes written to the master pass through the terminal's input handling like keystrokes: with
// ISIG set, the interrupt character becomes SIGINT and not input.
void TerminalSession::type(const std::string& keys) const {
  ASSERT_EQ(write(master, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
}

void TerminalSession::tellShell(char command) const { ASSERT_EQ(write(commands, &command, 1), 1); }

// A change of settings wakes nobody, so this looks again every 10 ms.
bool TerminalSession::waitForEcho(bool on) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (((settings().c_lflag & ECHO) != 0) == on) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Gives the next stop or end as a waitpid status, or -1 where none comes in time. Only a parent
// can wait for a process, so under the shell the status comes by report.
int TerminalSession::nextChange() {
  if (start.underShell) {
    const int status = readReport();
    // The value -1 does not count as stopped either; without the first test a timeout would be
    // taken for the program's end.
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
    // The child has been reaped and its pid may be given out again, so the destructor must not
    // signal it.
    child = -1;
    program = -1;
  }
  return status;
}

bool TerminalSession::unchangedFor(std::chrono::milliseconds time) {
  if (start.underShell) {
    // The poll leaves a report in the pipe, where nextChange can still read it.
    pollfd report{reports, POLLIN, 0};
    return poll(&report, 1, static_cast<int>(time.count())) == 0;
  }
  std::this_thread::sleep_for(time);
  int status = 0;
  return waitpid(child, &status, WNOHANG | WUNTRACED) == 0;
}

namespace {

// Empty where the file cannot be opened, as for a process that has gone. It is read to its end
// because /proc gives no usable size in advance.
std::string procFile(pid_t process, const char* name) {
  std::ifstream file{"/proc/" + std::to_string(process) + "/" + name};
  return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
}

// The fields after the name in brackets, which may itself hold brackets:
// the state first.
std::vector<std::string> statFields(pid_t process) {
  const std::string line = procFile(process, "stat");
  // The last bracket ends the name: "7 (a) b) S 1" leaves "S 1", where the first one would leave
  // "b) S 1".
  const std::size_t nameEnd = line.rfind(')');
  if (nameEnd == std::string::npos) {
    throw std::runtime_error("no state of the program in /proc");
  }
  std::istringstream rest{line.substr(nameEnd + 1)};
  std::vector<std::string> fields;
  for (std::string field; rest >> field;) {
    fields.push_back(field);
  }
  // cpuTime reads up to index 12, so fewer than 13 fields would put it past the end.
  if (fields.size() < 13) {
    throw std::runtime_error("a short stat of the program in /proc");
  }
  return fields;
}

}  // namespace

// Stopped by a signal, or held by a tracer (t), as a stop under strace is.
bool TerminalSession::isStopped() const {
  const std::string state = statFields(program).front();
  return state == "T" || state == "t";
}

bool TerminalSession::waitUntilInSystemCall(long systemCall, std::chrono::milliseconds time) const {
  const auto deadline = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < deadline) {
    std::istringstream call{procFile(program, "syscall")};
    long number = -1;
    // For a process on the CPU the file says "running"; no number can then be read, and the look
    // counts as not yet.
    if (call >> number && number == systemCall) {
      return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

namespace {

// /proc's syscall file: the number in decimal, then the arguments, the
// stack pointer and the program counter in hexadecimal; or "running".
std::vector<unsigned long> systemCallFields(const std::string& line) {
  std::istringstream words{line};
  std::vector<unsigned long> fields;
  for (std::string word; words >> word;) {
    try {
      // The number comes first and in decimal, the rest in hexadecimal: "10 0x10" gives 10 and 16.
      // The word "running" makes stoul throw, and the result is empty, which matches no call.
      fields.push_back(std::stoul(word, nullptr, fields.empty() ? 10 : 16));
    } catch (const std::logic_error&) {
      return {};
    }
  }
  return fields;
}

// A mask of /proc's status file, the first signal in its lowest bit.
std::set<int> signalsOfMask(const std::string& hexadecimal) {
  // An example: 4002 has bits 1 and 14 set and gives signals 2 and 15, SIGINT and SIGTERM. The tab
  // that the status file puts before the mask is skipped by stoull.
  const unsigned long long mask = std::stoull(hexadecimal, nullptr, 16);
  std::set<int> signals;
  for (int bit = 0; bit < 64; ++bit) {
    if ((mask >> bit & 1U) != 0) {
      signals.insert(bit + 1);
    }
  }
  return signals;
}

}  // namespace

// Held by strace is the tracing stop (t) in that call.
bool TerminalSession::waitUntilHeldInSystemCall(const std::vector<unsigned long>& callAndArguments,
                                                std::chrono::milliseconds time) const {
  const auto deadline = std::chrono::steady_clock::now() + time;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::vector<unsigned long> fields = systemCallFields(procFile(program, "syscall"));
    // Only the leading fields are compared, so a call number and a 0 match that call on descriptor
    // 0, whatever its other arguments are.
    if (fields.size() >= callAndArguments.size() &&
        std::equal(callAndArguments.begin(), callAndArguments.end(), fields.begin()) &&
        statFields(program).front() == "t") {
      return true;
    }
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

std::set<int> TerminalSession::pendingSignals() const {
  std::istringstream status{procFile(program, "status")};
  std::set<int> pending;
  for (std::string line; std::getline(status, line);) {
    // The first mask holds signals pending for the thread, the second those for the whole process,
    // where kill puts them; a test needs both.
    for (const std::string key : {"SigPnd:", "ShdPnd:"}) {
      if (line.compare(0, key.size(), key) == 0) {
        const std::set<int> signals = signalsOfMask(line.substr(key.size()));
        pending.insert(signals.begin(), signals.end());
      }
    }
  }
  return pending;
}

// On Linux the master answers for the slave's foreground group. The slave itself would refuse, as
// it is not the test's controlling terminal.
pid_t TerminalSession::foregroundGroup() const { return tcgetpgrp(master); }

bool TerminalSession::helperDoneWithin(std::chrono::milliseconds time) const {
  pollfd done{helperDoneInput, POLLIN, 0};
  char byte = 0;
  // Takes the byte out of the pipe, so each helper's end is told once.
  return poll(&done, 1, static_cast<int>(time.count())) > 0 && read(helperDoneInput, &byte, 1) == 1;
}

std::set<int> TerminalSession::openDescriptors() const {
  std::set<int> open;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(program) + "/fd")) {
    open.insert(std::stoi(entry.path().filename().string()));
  }
  return open;
}

// utime and stime, the 14th and 15th fields of stat, in clock ticks.
std::chrono::milliseconds TerminalSession::cpuTime() const {
  const std::vector<std::string> fields = statFields(program);
  // Index 0 is the third field of stat, so the 14th and 15th are 11 and 12. With 100 ticks a
  // second, 7 and 3 ticks make 10 * 1000 / 100 = 100 ms.
  const long ticks = std::stol(fields[11]) + std::stol(fields[12]);
  return std::chrono::milliseconds(ticks * 1000 / sysconf(_SC_CLK_TCK));
}

bool TerminalSession::waitForHelperDone() const {
  pollfd done{helperDoneInput, POLLIN, 0};
  char byte = 0;
  return poll(&done, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) > 0 &&
         read(helperDoneInput, &byte, 1) == 1;
}

// Asked through the test's own slave, which stays open, so the settings can still be read after
// the program has ended.
termios TerminalSession::settings() const {
  termios now{};
  tcgetattr(slave, &now);
  return now;
}

void TerminalSession::changeSettings(const termios& changed) const {
  // The terminal does not control the test, so this raises no SIGTTOU, whichever group has the
  // foreground.
  tcsetattr(slave, TCSANOW, &changed);
}

// Without a shell the test has the only master left, since the child closes its copy before it
// becomes the program; this close thus hangs the terminal up. The -1 keeps the destructor from
// closing the number again.
void TerminalSession::hangUp() {
  close(master);
  master = -1;
}

bool TerminalSession::waitForSettings(const termios& wanted) const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    if (sameSettings(settings(), wanted)) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Works as Ctrl-S and Ctrl-Q do: while suspended, what the program writes does not get to the
// master.
void TerminalSession::suspendOutput(bool suspended) const {
  tcflow(slave, suspended ? TCOOFF : TCOON);
}

std::string TerminalSession::unreadLine() const {
  pollfd input{slave, POLLIN, 0};
  std::array<char, 256> bytes{};
  // A read with nothing there could wait for ever. In canonical mode input counts as there only
  // once its line is complete.
  if (poll(&input, 1, 0) <= 0) {
    return {};
  }
  const ssize_t count = read(slave, bytes.data(), bytes.size());
  return count > 0 ? std::string(bytes.data(), static_cast<std::size_t>(count)) : std::string{};
}

int TerminalSession::unreadInput() const {
  // Stays -1 where the terminal cannot be asked, which no true count can be.
  int count = -1;
  ioctl(slave, FIONREAD, &count);
  return count;
}

bool TerminalSession::waitForOtherForeground() const {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t foreground = tcgetpgrp(master);
    // The program leads its own group, by setsid or setpgid, so its pid is also its group's
    // number.
    if (foreground > 0 && foreground != program) {
      return true;
    }
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// With leastBytes 0 and VTIME 0 a read returns 0 at once when no key has come; with 1 it waits for
// a byte.
void TerminalSession::leaveNonCanonical(int terminal, cc_t leastBytes, bool echo) {
  termios settings{};
  tcgetattr(terminal, &settings);
  settings.c_lflag &= ~static_cast<tcflag_t>(echo ? ICANON : ICANON | ECHO);
  settings.c_cc[VMIN] = leastBytes;
  settings.c_cc[VTIME] = 0;
  tcsetattr(terminal, TCSANOW, &settings);
}

void TerminalSession::runShell(const std::string& path, int commandInput, int reportOutput) {
  // Only a session leader without a controlling terminal can take one, so this goes before the
  // ioctl.
  setsid();
  ioctl(slave, TIOCSCTTY, 0);
  // A shell changes the terminal also while a job has the foreground.
  std::signal(SIGTTOU, SIG_IGN);
  const pid_t job = fork();
  if (job == 0) {
    close(commandInput);
    close(reportOutput);
    // Shell and job both set the group and the foreground, so it does not matter which of them
    // runs first. The job's tcsetpgrp comes from the background and relies on SIGTTOU still being
    // ignored, as inherited; becomeProgramOnTerminal sets the default later.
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
    // Does not wait, so that the loop turns to the commands too, for up to 10 ms a round.
    if (waitpid(job, &status, WNOHANG | WUNTRACED) == job) {
      if (WIFSTOPPED(status)) {
        // The terminal is taken back, restored and put into line editing before the stop is
        // reported, so a test that has the report finds it ready. Restoring comes before editing,
        // as the editor saves what it finds.
        tcsetpgrp(slave, getpgrp());
        if (start.shellRestoresSettings) {
          tcsetattr(slave, TCSADRAIN, &settingsBefore);
        }
        startLineEditing();
      }
      writeReport(reportOutput, status);
      if (!WIFSTOPPED(status)) {
        _exit(0);
      }
    }
    pollfd command{commandInput, POLLIN, 0};
    if (poll(&command, 1, 10) > 0) {
      char letter = 0;
      // The pipe has ended because the test is gone; the job must not be left behind.
      if (read(commandInput, &letter, 1) != 1) {
        kill(job, SIGKILL);
        _exit(0);
      }
      obey(letter, job, otherGroup);
    }
  }
}

void TerminalSession::obey(char letter, pid_t job, pid_t& otherGroup) {
  switch (letter) {
    case shell::foreground:
      // The editor's settings go before the job runs again, or the job would find them in place of
      // those it stopped with.
      endLineEditing();
      // The foreground comes before SIGCONT: a job that woke in the background could be stopped
      // again at its first read from the terminal.
      tcsetpgrp(slave, job);
      kill(-job, SIGCONT);
      break;
    case shell::background:
      kill(-job, SIGCONT);
      break;
    case shell::terminate:
      // SIGTERM stays pending while the group is stopped; the SIGCONT after it lets the job act on
      // it.
      kill(-job, SIGTERM);
      kill(-job, SIGCONT);
      break;
    case shell::otherGroupTakesTerminal:
      otherGroup = fork();
      if (otherGroup == 0) {
        takeTerminalForOwnGroup();
      }
      break;
    case shell::otherGroupHoldsTerminal:
    case shell::otherGroupChangesEraseKeyAndHoldsTerminal:
    case shell::otherGroupChangesLocalFlagAndHoldsTerminal:
    case shell::otherGroupChangesInterruptKeyAndHoldsTerminal:
      // The pid is not kept, as this helper ends by itself and may outlive the shell.
      if (fork() == 0) {
        holdTerminalForOwnGroup(job, letter);
      }
      break;
    case shell::otherGroupSavesAndRestoresSettings:
      if (fork() == 0) {
        holdTerminalSavingSettings(job);
      }
      break;
    case shell::otherGroupEnds:
      // kill(-1) would signal every process on the machine.
      if (otherGroup > 0) {
        kill(otherGroup, SIGKILL);
        waitpid(otherGroup, nullptr, 0);
        otherGroup = -1;
      }
      break;
    default:
      break;
  }
}

// At the prompt, once: what the editor found is what it puts back.
void TerminalSession::startLineEditing() {
  // A job continued in the background can stop again with editing still on; a second look would
  // then save the editor's own settings as the ones to put back.
  if (!start.shellEditsLines || lineEditing) {
    return;
  }
  tcgetattr(slave, &foundByLineEditor);
  const termios editing = lineEditorSettings(foundByLineEditor);
  tcsetattr(slave, TCSADRAIN, &editing);
  lineEditing = true;
}

void TerminalSession::endLineEditing() {
  if (lineEditing) {
    tcsetattr(slave, TCSADRAIN, &foundByLineEditor);
    lineEditing = false;
  }
}

void TerminalSession::fillOutputPipe() const {
  // A description of the pipe's own, so that only the filler does not wait.
  const std::string path = "/proc/self/fd/" + std::to_string(heldOutputWrite);
  const int filler = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_NE(filler, -1) << std::strerror(errno);
  const std::array<char, 4096> page{};
  // A write of 4096 bytes, PIPE_BUF on Linux, goes in whole or not at all, so the pages may leave
  // a gap, which the single bytes fill.
  for (std::size_t size : {page.size(), std::size_t{1}}) {
    while (write(filler, page.data(), size) > 0) {
    }
  }
  close(filler);
}

void TerminalSession::drainOutputPipe() const {
  std::array<char, 4096> bytes{};
  // Throws away the filler's bytes and the program's alike, until the non-blocking read end finds
  // the pipe empty.
  while (read(heldOutputRead, bytes.data(), bytes.size()) > 0) {
  }
}

void TerminalSession::takeTerminalForOwnGroup() const {
  // Ends this process when the shell ends, since otherwise only otherGroupEnds would.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::signal(SIGTTOU, SIG_IGN);
  setpgid(0, 0);
  tcsetpgrp(slave, getpgrp());
  for (;;) {
    pause();
  }
}

// Ends by itself, and outlives the shell: a shell that ends with its job
// hangs up the group in the foreground.
void TerminalSession::holdTerminalForOwnGroup(pid_t job, char change) const {
  std::signal(SIGTTOU, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  termios changed{};
  tcgetattr(slave, &changed);
  if (change == shell::otherGroupChangesEraseKeyAndHoldsTerminal) {
    changed.c_cc[VERASE] = changed.c_cc[VERASE] == '\b' ? '\x7f' : '\b';
  } else if (change == shell::otherGroupChangesLocalFlagAndHoldsTerminal) {
    changed.c_lflag ^= ECHOCTL;
  } else if (change == shell::otherGroupChangesInterruptKeyAndHoldsTerminal) {
    static_assert(VINTR == 0);
    changed.c_cc[VINTR] = changed.c_cc[VINTR] == '\x03' ? '\x19' : '\x03';
  }
  // The change is made before this group takes the foreground. For otherGroupHoldsTerminal the
  // settings go back as they were read.
  tcsetattr(slave, TCSANOW, &changed);
  setpgid(0, 0);
  tcsetpgrp(slave, getpgrp());
  std::this_thread::sleep_for(shell::foregroundHeld);
  // The job has the foreground again before the byte is written, so a test that has read the byte
  // can count on that.
  tcsetpgrp(slave, job);
  const char done = 'D';
  _exit(write(helperDoneOutput, &done, 1) == 1 ? 0 : 1);
}

// Like holdTerminalForOwnGroup, but what it saves once it holds the
// foreground is what it puts back. It waits for a change, so that however
// slowly the program notices, it finds its own settings put back after it
// had given them back.
void TerminalSession::holdTerminalSavingSettings(pid_t job) const {
  std::signal(SIGTTOU, SIG_IGN);
  std::signal(SIGHUP, SIG_IGN);
  setpgid(0, 0);
  tcsetpgrp(slave, getpgrp());
  termios saved{};
  tcgetattr(slave, &saved);
  // Bounds the wait where the program changes nothing; the saved settings are then written over
  // equal ones.
  const auto deadline = std::chrono::steady_clock::now() + 4 * shell::foregroundHeld;
  termios now = saved;
  while (sameSettings(now, saved) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
    tcgetattr(slave, &now);
  }
  // Put back while this group still holds the foreground, so that the job finds them in place when
  // it gets the terminal.
  tcsetattr(slave, TCSANOW, &saved);
  tcsetpgrp(slave, job);
  const char done = 'D';
  _exit(write(helperDoneOutput, &done, 1) == 1 ? 0 : 1);
}

void TerminalSession::writeReport(int reportOutput, int value) {
  // An int is far below PIPE_BUF, so it enters the pipe whole and readReport does not meet half a
  // value.
  if (write(reportOutput, &value, sizeof value) != sizeof value) {
    _exit(1);
  }
}

int TerminalSession::readReport() const {
  pollfd report{reports, POLLIN, 0};
  int value = -1;
  if (poll(&report, 1, static_cast<int>(std::chrono::milliseconds(patience).count())) <= 0 ||
      read(reports, &value, sizeof value) != sizeof value) {
    // Stands for no report in time or a pipe that has ended; neither a job's pid nor a wait status
    // has this value.
    return -1;
  }
  return value;
}

void TerminalSession::becomeProgramOnTerminal(const std::string& path) const {
  if (!start.terminalNotControlling) {
    // Under the shell this fails without effect: the job leads no session, and the terminal
    // already belongs to the shell's.
    ioctl(slave, TIOCSCTTY, 0);
  }
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  if (start.outputToHeldPipe) {
    dup2(heldOutputWrite, STDOUT_FILENO);
  }
  // Comes after the held pipe, so the full device wins where a start asks for both.
  if (start.outputToFullDevice) {
    const int full = open("/dev/full", O_WRONLY);
    dup2(full, STDOUT_FILENO);
    close(full);
  }
  dup2(slave, STDERR_FILENO);
  for (const int descriptor : {master, slave}) {
    close(descriptor);
  }
  // Tests may end the program by signals such as SIGQUIT, which would otherwise be able to leave
  // core files.
  const rlimit noCoreFile{0, 0};
  setrlimit(RLIMIT_CORE, &noCoreFile);
  // Ignored signals stay ignored across exec, so what the shell or the test's launcher ignores
  // would reach the program. The start's own choice follows, or this loop would undo it.
  for (const int signalNumber : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU}) {
    std::signal(signalNumber, SIG_DFL);
  }
  if (start.ignoredSignal != 0) {
    std::signal(start.ignoredSignal, SIG_IGN);
  }
  if (start.blockedSignal != 0) {
    sigset_t blocked{};
    sigemptyset(&blocked);
    sigaddset(&blocked, start.blockedSignal);
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
  }
  if (start.inputNonBlocking) {
    // The flag belongs to the open file description, which the test's slave and the program's
    // other streams on the terminal share, so it holds for them too.
    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
  }
  if (start.preloadedLibrary != nullptr) {
    // AddressSanitizer wants its runtime first, but this library must be.
    setenv("LD_PRELOAD", start.preloadedLibrary, 1);
    setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  }
  if (!start.clockFile.empty()) {
    setenv("SILNIA_CLOCK_FILE", start.clockFile.c_str(), 1);
  }
  // Does not return, so where a start has both strace options and a shell command, the command is
  // not used.
  if (!start.straceOptions.empty()) {
    execUnderStrace(path, start.straceOptions);
  }
  if (!start.shellCommand.empty()) {
    // The second "sh" becomes $0 and the program's path $1, so the command names the program as
    // "$1".
    execl("/bin/sh",
          "sh",
          "-c",
          start.shellCommand.c_str(),
          "sh",
          path.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// -DDD: strace traces from a session of its own, so that the program keeps
// its process, its parent and its group, and no signal to the group reaches
// strace. With seccomp-bpf only the traced calls stop the program, so that
// a stop seen in /proc is no call on its way. LeakSanitizer cannot work
// under strace's ptrace.
void TerminalSession::execUnderStrace(const std::string& path,
                                      const std::vector<std::string>& options) {
  const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
  // Added to what is there, as options are separated by colons: after a preload this gives
  // "verify_asan_link_order=0:detect_leaks=0".
  const std::string withoutLeaks =
      std::string(sanitizerOptions == nullptr ? "" : sanitizerOptions) + ":detect_leaks=0";
  setenv("ASAN_OPTIONS", withoutLeaks.c_str(), 1);
  std::vector<std::string> words{"strace", "-DDD", "-f", "--seccomp-bpf", "-o", "/dev/null"};
  for (const std::string& option : options) {
    // The slave's path is known only at run time, so a test writes {terminal} for it, for instance
    // after strace's -P. Standard input is the slave by now.
    words.push_back(option == "{terminal}" ? ttyname(STDIN_FILENO) : option);
  }
  words.push_back(path);
  std::vector<char*> arguments;
  arguments.reserve(words.size() + 1);
  for (std::string& word : words) {
    // The pointers lead into `words`, which must not change any more before execvp.
    arguments.push_back(word.data());
  }
  arguments.push_back(nullptr);
  execvp("strace", arguments.data());
  _exit(127);
}

// Takes at most 4096 bytes a call, so callers loop. False means that nothing came in time or that
// the read failed.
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
