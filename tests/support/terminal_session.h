// The program on a pseudo-terminal, started as a terminal emulator starts
// it (a session of its own, whose process group is orphaned) or as a
// foreground job of a small job-control shell, with the transcript of what
// it shows, its terminal settings and its changes as waitpid reports them.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

namespace terminal {

bool sameSettings(const termios& left, const termios& right);

// How the program is started on the pseudo-terminal.
struct SessionStart {
  // false: the program leads a session of its own, as when a terminal
  // emulator starts it, and its process group is orphaned, so the kernel
  // discards stops. true: a job-control shell leads the session and starts
  // the program as a foreground job.
  bool underShell = false;
  // Whether that shell, like bash, puts its own settings on the terminal
  // when a job stops; dash leaves them as the job left them.
  bool shellRestoresSettings = false;
  int ignoredSignal = 0;  // 0: none
  int blockedSignal = 0;  // 0: none
  // Standard output on /dev/full, standard error still on the terminal.
  bool outputToFullDevice = false;
  // The terminal left in non-blocking mode, as a launcher may leave it.
  bool inputNonBlocking = false;
  // The terminal left non-canonical, as a launcher may leave it, so that a
  // line and the bytes typed with it come in one read.
  bool inputNonCanonical = false;
  // The terminal is standard input but not the controlling terminal of the
  // program, which leads a session without one, as a launcher that passes a
  // terminal on may start it. Only with the program's own session.
  bool terminalNotControlling = false;
  // The terminal left non-canonical with MIN 0 and TIME 0, so that a read
  // returns at once while nothing is typed.
  bool inputMinZeroTimeZero = false;
  // The terminal left raw: non-canonical and without echo.
  bool inputRaw = false;
  // Where not empty, the program runs under strace with these options,
  // which hold or fail its system calls; it keeps its process, and only the
  // calls that the options trace stop it. An option "{terminal}" stands for
  // the terminal's path.
  std::vector<std::string> straceOptions{};
  // Where set, the program runs with this library preloaded, one that
  // makes a call of its fail (withFaultInKeyWait and the like).
  const char* preloadedLibrary = nullptr;
  // Where not empty, the file that the preloaded manual clock reads: the
  // program's monotonic clock stands still at the time it holds.
  std::string clockFile{};
  // Standard output a pipe that the test fills and drains
  // (TerminalSession::fillOutputPipe), so that a write can be held.
  bool outputToHeldPipe = false;
  // With the shell: like zsh's or busybox's line editor, it puts its own
  // settings on the terminal while it sits at its prompt, and puts back
  // what it found there before it runs fg. It keeps no job's settings.
  bool shellEditsLines = false;
  // Where not empty, the session's program is /bin/sh running this
  // command, in which "$1" is the program's path: a loop of runs, or a
  // shell that reads on after the run.
  std::string shellCommand{};
};

// The starts the tests use, by name. The two shells are the harness's own;
// they stand for a shell that, like dash, leaves the settings as a stopped
// job left them, and for one that, like bash, puts its own back.
SessionStart ownSession();
SessionStart underShellLeavingSettings();
SessionStart underShellRestoringSettings();
SessionStart withSignalIgnored(int signalNumber, SessionStart start);
SessionStart withCtrlZIgnored(SessionStart start);
SessionStart withSignalBlocked(int signalNumber, SessionStart start);
SessionStart withOutputToFullDevice(SessionStart start);
SessionStart withNonBlockingInput(SessionStart start);
SessionStart withNonCanonicalInput(SessionStart start);
SessionStart withTerminalNotControlling(SessionStart start);
SessionStart withMinZeroTimeZero(SessionStart start);
SessionStart withRawInput(SessionStart start);
SessionStart underStrace(std::vector<std::string> options, SessionStart start);
SessionStart withFaultInKeyWait(SessionStart start);
// Every look at the terminal's settings fails with EIO from the key's
// read on.
SessionStart withSettingsUnreadableAfterKey(SessionStart start);
// Every change of the settings that turns echo off fails with EIO.
SessionStart withKeyModeRefused(SessionStart start);
// The monotonic clock stands still at the nanoseconds that the file holds
// (ManualClockFile), moved only by the row.
SessionStart withManualClock(std::string clockFile, SessionStart start);
SessionStart withOutputToHeldPipe(SessionStart start);
SessionStart underLineEditingShell();
SessionStart runningShellCommand(std::string command);

// The settings that underLineEditingShell's editor puts on the terminal.
termios lineEditorSettings(termios settings);

// A small job-control shell: it reports each change of the job that
// waitpid(WUNTRACED) shows, takes the foreground back when the job stops,
// and obeys one-letter commands.
namespace shell {
constexpr char foreground = 'F';  // fg
constexpr char background = 'B';  // bg
constexpr char terminate = 'K';   // kill %1: SIGTERM, then SIGCONT
// A helper of the job's that puts itself in a group of its own and takes
// the foreground, with SIGTTOU ignored; and its end, by SIGKILL.
constexpr char otherGroupTakesTerminal = 'T';
constexpr char otherGroupEnds = 'E';
// A helper that takes the foreground for a group of its own, holds it for
// `foregroundHeld`, gives it back to the job and says so
// (TerminalSession::waitForHelperDone).
constexpr char otherGroupHoldsTerminal = 'H';
constexpr std::chrono::milliseconds foregroundHeld{1500};
// The same, but the helper first changes the key mode it finds, while the
// job still has the foreground: another erase key, another local flag, or
// another interrupt key, the first of the special characters.
constexpr char otherGroupChangesEraseKeyAndHoldsTerminal = 'J';
constexpr char otherGroupChangesLocalFlagAndHoldsTerminal = 'L';
constexpr char otherGroupChangesInterruptKeyAndHoldsTerminal = 'C';
// A helper that takes the foreground for a group of its own and saves the
// settings it finds there, as `saved=$(stty -g); sleep 1; stty $saved`
// does in a group of its own; once they are no longer on the terminal
// (the program has put its own back meanwhile), or after four times
// `foregroundHeld`, it puts the saved ones back, gives the foreground back
// and says so.
constexpr char otherGroupSavesAndRestoresSettings = 'R';
}  // namespace shell

// Signals for one process, through a descriptor of its own (pidfd): once
// the process has ended, send() fails instead of reaching whatever process
// takes its pid next. Safe to use from any thread.
class ProgramSignals {
 public:
  explicit ProgramSignals(int processDescriptor) : descriptor(processDescriptor) {}
  ProgramSignals(const ProgramSignals&) = delete;
  ProgramSignals& operator=(const ProgramSignals&) = delete;
  ProgramSignals(ProgramSignals&& other) noexcept;
  ProgramSignals& operator=(ProgramSignals&&) = delete;
  ~ProgramSignals();

  // False once the process has ended, and where there is no process.
  [[nodiscard]] bool send(int signalNumber) const;

 private:
  int descriptor;
};

class TerminalSession {
 public:
  explicit TerminalSession(const SessionStart& start = {});
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
  ~TerminalSession();

  // Reads until the transcript holds the text; false on timeout.
  bool readUntil(const std::string& text);

  // Everything the program has written, once it has ended.
  const std::string& fullTranscript();

  void type(const std::string& keys) const;

  void tellShell(char command) const;

  [[nodiscard]] bool waitForEchoOff() const { return waitForEcho(false); }
  [[nodiscard]] bool waitForEchoOn() const { return waitForEcho(true); }

  // The next change of the program as waitpid(WUNTRACED) reports it: a
  // stop or its end. -1 on timeout.
  int nextChange();

  int waitForEnd() { return nextChange(); }

  // True if nothing changes for that long.
  bool unchangedFor(std::chrono::milliseconds time);

  // Whether the program is stopped right now, as /proc shows it, whether or
  // not a shell has reported the stop.
  [[nodiscard]] bool isStopped() const;

  [[nodiscard]] termios settings() const;

  void changeSettings(const termios& changed) const;

  // Suspends the terminal's output, as Ctrl+S does, or lets it go on.
  void suspendOutput(bool suspended) const;

  // Hangs the terminal up, as closing a terminal emulator's window does.
  void hangUp();

  // Waits until the terminal has these settings.
  [[nodiscard]] bool waitForSettings(const termios& wanted) const;

  // The next line typed that nobody has read, as the shell would read it.
  [[nodiscard]] std::string unreadLine() const;

  [[nodiscard]] int unreadInput() const;

  // Waits until a group other than the program's has the foreground.
  [[nodiscard]] bool waitForOtherForeground() const;

  // Waits until the helper that held the foreground has given it back.
  [[nodiscard]] bool waitForHelperDone() const;

  // Waits until the program is in that system call, blocked there or held
  // by strace; false after `time`.
  [[nodiscard]] bool waitUntilInSystemCall(long systemCall, std::chrono::milliseconds time) const;

  [[nodiscard]] std::set<int> openDescriptors() const;

  // With outputToHeldPipe: fills the pipe, so that the program's next
  // write waits; and takes everything in it, so that the write goes on.
  void fillOutputPipe() const;
  void drainOutputPipe() const;

  // Waits until strace holds the program in a system call, at its entry or
  // at its exit, whose number and first arguments are these; false after
  // `time`. A call the program merely sleeps in is not held.
  [[nodiscard]] bool waitUntilHeldInSystemCall(const std::vector<unsigned long>& callAndArguments,
                                               std::chrono::milliseconds time) const;

  // The signals pending for the program, for its thread or its process.
  [[nodiscard]] std::set<int> pendingSignals() const;

  // The process group that holds the terminal's foreground.
  [[nodiscard]] pid_t foregroundGroup() const;

  // Whether a helper that held the foreground gives it back within `time`.
  [[nodiscard]] bool helperDoneWithin(std::chrono::milliseconds time) const;

  // The CPU time the program has used so far.
  [[nodiscard]] std::chrono::milliseconds cpuTime() const;

  [[nodiscard]] pid_t pid() const { return program; }

  // Sends the signal to the program while it has not ended; once it has,
  // a failure of the row, never a signal to a pid that may be another
  // process's by now.
  [[nodiscard]] bool signal(int signalNumber) const;

  // For senders on other threads: taken once, before they start, it
  // signals that very process or nothing.
  [[nodiscard]] ProgramSignals signalsToTheProgram() const;
  [[nodiscard]] const termios& settingsAtStart() const { return settingsBefore; }

 private:
  // Echo stays on, so that the line and the byte after it are shown.
  [[nodiscard]] bool waitForEcho(bool on) const;
  static void leaveNonCanonical(int terminal, cc_t leastBytes, bool echo);
  [[noreturn]] static void execUnderStrace(const std::string& path,
                                           const std::vector<std::string>& options);
  [[noreturn]] void runShell(const std::string& path, int commandInput, int reportOutput);
  void obey(char letter, pid_t job, pid_t& otherGroup);
  void startLineEditing();
  void endLineEditing();
  [[noreturn]] void takeTerminalForOwnGroup() const;
  [[noreturn]] void holdTerminalForOwnGroup(pid_t job, char change) const;
  [[noreturn]] void holdTerminalSavingSettings(pid_t job) const;
  static void writeReport(int reportOutput, int value);
  [[nodiscard]] int readReport() const;
  [[noreturn]] void becomeProgramOnTerminal(const std::string& path) const;
  bool readSome(int timeoutMilliseconds);

  SessionStart start;
  int master = -1;
  int slave = -1;
  int commands = -1;
  int reports = -1;
  int helperDoneInput = -1;
  int helperDoneOutput = -1;
  int heldOutputRead = -1;
  int heldOutputWrite = -1;
  pid_t child = -1;            // the program, or the shell that runs it
  pid_t program = -1;          // the program
  int programDescriptor = -1;  // its pidfd
  termios settingsBefore{};
  // The line-editing shell's, in its own process.
  bool lineEditing = false;
  termios foundByLineEditor{};
  std::string transcript;
};

}  // namespace terminal
