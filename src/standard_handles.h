// The program's use of the system's standard handles: the lowest layer,
// one implementation per platform (standard_handles-posix.cpp,
// standard_handles-win32.cpp), with nothing of the program above it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>

#include "stream_causes.h"

// Makes standard output show the texts as meant. Runs before the first text.
void prepareConsole();

// Whether the code page 852 letters become UTF-8 on their way to the
// stream. POSIX: on a terminal, since every terminal is taken to be UTF-8;
// Windows: never, since its console shows the code page itself.
bool convertsToUtf8(std::FILE* stream);

// What a write of standard output or standard error took: every byte, or
// fewer and the cause as an errno value (0 where the system gave none) or
// one of stream_causes.h.
struct OutputWritten {
  std::size_t taken;
  int error;
};

// Writes `count` bytes to standard output, and waits where it cannot take
// them yet.
OutputWritten writeStandardOutput(const char* bytes, std::size_t count);

// The same for standard error, which is never closed.
OutputWritten writeStandardError(const char* bytes, std::size_t count);

// Closes standard output: 0, or the errno of a failure that the system
// reports only now (NFS, quotas).
int closeStandardOutput();

// What a read of standard input gave: `count` bytes, or none, and then
// `error` is 0 at the end of the input and the cause (an errno value or one
// of stream_causes.h) of a failure.
struct InputRead {
  std::size_t count;
  int error;
};

// Reads up to `size` bytes of standard input, and waits where none are
// ready yet.
InputRead readStandardInput(char* bytes, std::size_t size);

// What standard input is: the key wait differs for each.
enum class StandardInputKind {
  console,  // a terminal, or a Windows console
  file,     // a regular file, whose bytes are all there already
  stream,   // a pipe, a device: bytes may still be on their way
};
StandardInputKind standardInputKind();

// Whether one read of standard input may hand over more than the line being
// read: a POSIX terminal does where it was left non-canonical, and where
// its line editing was just turned back on over bytes typed ahead, which it
// then gives as one line. A Windows console in line mode gives one line.
bool standardInputReadsPastTheLine();

// Whether bytes of standard input are ready, or arrive before `deadline`;
// false at the end of the input, and where the system cannot tell.
bool standardInputReadyBefore(std::chrono::steady_clock::time_point deadline);

// Where standard input is a file, moves its position back by `count`
// bytes, so that the next reader of the file starts there; true if it did.
// Pipes and terminals cannot take bytes back.
bool giveBackToStandardInput(std::size_t count);
