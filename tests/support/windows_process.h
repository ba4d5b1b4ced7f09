// Starting silnia.exe from a Windows test program: the program lies next to
// the test program (see silniaProgramPath), and its standard handles are given.
#pragma once

#include <windows.h>

#include <string>

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// A pipe whose child end is inheritable and whose other end is not; `size`
// is its buffer, 0 for the system's own.
Pipe makePipe(bool childReads, DWORD size = 0);

// A named pipe in message mode for the child to read, its end read in
// message mode: each write is one message.
Pipe makeMessagePipe();

// A mailslot for the child to read, with a read timeout of 0, so that a
// read finds nothing at once while no message is there: `read` its own
// end, inheritable, `write` a client's.
Pipe makeMailslot();

// An outbound byte-mode named pipe of `size` bytes: `write` its server end,
// for the child, with write access alone, non-blocking where asked; `read`
// the client end.
Pipe makeOutboundPipe(DWORD size, bool nonBlocking);

// An inheritable duplicate of a pipe end with GENERIC_WRITE access alone;
// the end itself is closed.
HANDLE writeOnlyDuplicate(HANDLE end);

// An inheritable duplicate of a pipe end with the rights to read data and
// to wait alone, which refuses every question about its pipe; the end
// itself is closed.
HANDLE readDataOnlyDuplicate(HANDLE end);

// The server end of an inbound named pipe that nobody has opened yet, for
// the child to read.
HANDLE makeListeningPipe();

// Writes `bytes` to the parent's end of a pipe and closes it; throws where
// the pipe does not take them all.
void writeAndClose(HANDLE end, const std::string& bytes);

// Leaves the child's end of a pipe non-blocking, as a parent may.
void makeNonBlocking(HANDLE childEnd);

// A file of `contents` opened for overlapped reads and writes alone,
// inheritable, deleted once closed.
HANDLE makeOverlappedFile(const std::string& contents);

// The temporary folder, opened for reading, inheritable.
HANDLE openTemporaryFolder();

// An empty file for reading and writing, inheritable, deleted once closed.
HANDLE makeTemporaryFile();

// The three handles must be inheritable. Throws when silnia.exe cannot start.
PROCESS_INFORMATION startSilniaExe(HANDLE input,
                                   HANDLE output,
                                   HANDLE error,
                                   const std::string& workingDirectory = "");

// What a run showed with standard input `input`, and standard output
// `output` or a pipe where that is null; the handles are closed here.
struct HandlesRun {
  std::string standardOutput;
  std::string standardError;
  DWORD exitCode = 0;
};
HandlesRun runSilniaExeOn(HANDLE input, HANDLE output);

// What a run on a file of answers leaves to the next reader when it is
// terminated after its line, before its key: its standard output is a pipe
// that nobody reads after `outputBeforeTheLine`, so the run is held in the
// first write that follows its line, and is terminated as soon as that
// write has begun. `exitCode` is `terminatedCode` where the run was still
// going.
struct TerminatedRun {
  std::string fileLeft;
  DWORD exitCode = 0;
};
inline constexpr DWORD terminatedCode = 99;
TerminatedRun runTerminatedAfterItsLine(const std::string& fileContents,
                                        const std::string& outputBeforeTheLine);
