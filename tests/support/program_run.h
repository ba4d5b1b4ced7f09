// Runs the built program as a user would from a script: standard input from
// a pipe, standard output and standard error captured, or standard output
// given something that refuses bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

// Where the program's standard output goes.
enum class StandardOutput {
  pipe,                      // read back by the test
  fullDevice,                // /dev/full: every write fails with ENOSPC
  closed,                    // no standard output at all
  readerGoneSigpipeIgnored,  // a pipe nobody reads, SIGPIPE ignored
  readerGoneSigpipeDefault,  // a pipe nobody reads, SIGPIPE ends the program
  fileWhoseCloseFails,       // a file, whose close fails with EIO under strace
  file,                      // a file, read back by the test (POSIX only)
  readOnlyFile,              // a file opened for reading alone
};

// Windows only: the pipe that standard output is. Both ends with write
// access alone refuse every question about their state.
enum class WindowsOutputPipe {
  anonymous,           // the write end of a CreatePipe pipe
  outboundServerEnd,   // the server end of an outbound named pipe
  writeOnlyDuplicate,  // a GENERIC_WRITE duplicate of a CreatePipe write end
};

struct RunSetup {
  std::string workingDirectory;  // empty: the test's own
  StandardOutput output = StandardOutput::pipe;
  // How long standard input stays open after the input is written.
  std::chrono::milliseconds inputHeldOpen{0};
  // How long the input waits before it is written (POSIX only), and
  // whether standard input is non-blocking, as a launcher may leave it.
  std::chrono::milliseconds inputDelay{0};
  bool inputNonBlocking = false;
  // Whether standard output is a pipe already full and non-blocking, read
  // only once the input is written (POSIX only).
  bool outputFullAndNonBlocking = false;
  // Input written in a second part, `laterInputDelay` after the program's
  // standard output holds `laterInputAfterOutput`: a delay counted from a
  // known point of the run, not from a start that may be slow.
  std::string laterInput{};
  std::chrono::milliseconds laterInputDelay{0};
  std::string laterInputAfterOutput{};
  // Windows only: standard input a pipe in message mode, each part of the
  // input one message, and then `messages`, each one write: an empty one
  // is an empty message.
  bool inputMessages = false;
  std::vector<std::string> messages{};
  // Windows only: standard input a mailslot whose read timeout is 0, each
  // part of the input one message.
  bool inputMailslot = false;
  // Windows only: the child's end of that message pipe has the rights to
  // read data and to wait alone, so that it cannot be asked about its pipe.
  bool inputWithoutReadAttributes = false;
  // Windows only: during `laterInputDelay`, empty messages instead of
  // silence, one every `emptyMessageInterval`, or without pause where that
  // is 0.
  bool emptyMessagesBeforeLaterInput = false;
  std::chrono::milliseconds emptyMessageInterval{0};
  // Windows only: where not 0, a run still going this long after its start
  // is ended, with the status terminatedCode (99), so that a run that
  // waits too long fails in bounded time.
  std::chrono::milliseconds runLimit{0};
  // Windows only: standard output a non-blocking pipe of `outputPipeSize`
  // bytes, read one byte every `outputByteInterval`; or a file, whose bytes
  // are read after the run.
  bool outputNonBlocking = false;
  std::size_t outputPipeSize = 0;
  std::chrono::milliseconds outputByteInterval{0};
  bool outputToFile = false;
  // Windows only: which pipe that is; and read only `outputReadDelay`
  // after the input is written.
  WindowsOutputPipe outputPipe = WindowsOutputPipe::anonymous;
  std::chrono::milliseconds outputReadDelay{0};
  // Windows only: standard error likewise a non-blocking pipe of
  // `errorPipeSize` bytes, read `errorReadDelay` after the output has
  // ended, one byte every `errorByteInterval` where that is not 0.
  bool errorNonBlocking = false;
  std::size_t errorPipeSize = 0;
  std::chrono::milliseconds errorReadDelay{0};
  std::chrono::milliseconds errorByteInterval{0};
  // Where not 0: standard output is a pipe with room for this many bytes
  // only, whose reader goes once they are there, so that the program's
  // next write finds it gone (Linux only).
  std::size_t outputRoomBeforeReaderGoes = 0;
  // Calls that strace makes fail, each as its -e inject= takes it, such as
  // "read:error=EIO:when=2"; only those on the input or the output file
  // where the run has one (POSIX only).
  std::vector<std::string> injections{};
  // Whether the program starts without standard input, as after <&-.
  bool inputClosed = false;
  // Whether standard input is the null device opened for writing alone, as
  // after 0>/dev/null (POSIX only).
  bool inputWriteOnly = false;
  // Whether the program runs under nohup, with standard input a terminal
  // that nobody types on, as when nohup is started from a shell on a
  // terminal (POSIX only).
  bool underNohupFromATerminal = false;
};

struct ProgramRun {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;  // 128 + the signal for a program a signal ended
  std::chrono::milliseconds duration{0};
  // The CPU time that the run used, user and kernel (Windows only).
  std::chrono::microseconds cpuTime{0};
  bool endedWhileInputOpen = false;
  // What the program left unread in its input pipe or file, for a next
  // reader.
  std::string inputLeft;
};

// The silnia program that lies next to the running test program.
std::string silniaProgramPath();

// Runs that program.
ProgramRun runSilnia(const std::string& standardInput, const RunSetup& setup = {});

// Runs that program on one open file of the contents (POSIX only).
ProgramRun runSilniaOnFile(const std::string& fileContents, const RunSetup& setup);

// Runs that program with standard input opened from `path`, as
// silnia <path does (POSIX only).
ProgramRun runSilniaOnPath(const std::string& path);

// Runs that program `runs` times in a row on one open file of the contents,
// as { silnia; silnia; } <file does.
std::vector<ProgramRun> runSilniaInTurnOnOneFile(const std::string& fileContents, int runs);

// Runs that program `runs` times in a row on one pipe, in message mode or
// in byte mode, whose writer has written `writes`, each one message in
// message mode, and closed it before the first run (Windows only).
std::vector<ProgramRun> runSilniaInTurnOnOnePipe(const std::vector<std::string>& writes,
                                                 int runs,
                                                 bool messageMode);

// Whether test runs on this platform can give the program such an output.
bool canSetUp(StandardOutput output);

// The program's output as it leaves the runtime on this platform: on Windows
// text mode writes carriage return and line feed for each line feed.
std::string withPlatformLineEnds(const std::string& text);
