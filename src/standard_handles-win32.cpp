#include <io.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <variant>

#include "standard_handles.h"
#include "windows_error_causes.h"

namespace {

// One call never gets more than this; the loops hand over the rest.
constexpr std::size_t largestTransfer = 1U << 30U;

DWORD transferSize(std::size_t size) { return static_cast<DWORD>(std::min(size, largestTransfer)); }

// The wait on a non-blocking pipe: at once first, then sleeps that grow to
// 50 ms, so that an idle wait wakes 20 times a second and a byte that comes
// is still taken within 50 ms.
class GrowingPause {
 public:
  void wait() {
    Sleep(steps[next]);
    next = std::min(next + 1, std::size(steps) - 1);
  }

 private:
  static constexpr DWORD steps[] = {0, 1, 2, 4, 8, 16, 32, 50};
  std::size_t next = 0;
};

}  // namespace

void prepareConsole() {
  // The mode replaces the old one as a whole and stays after the program
  // ends; when standard output is no console the call fails harmlessly.
  HANDLE konsola = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD dwMode = 0;
  dwMode |= ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  SetConsoleMode(konsola, dwMode);
}

// A Windows console shows the code page 852 bytes themselves.
bool convertsToUtf8(std::FILE* /*stream*/) { return false; }

namespace {

void forgetWriteError() {
  errno = 0;
  _doserrno = 0;
}

// A failure of the runtime's own, such as a closed descriptor, carries no
// Windows error and keeps the runtime's errno.
int writeError() { return _doserrno != 0 ? causeOfWindowsError(_doserrno) : errno; }

// The runtime's own write, so that its text mode turns each line feed into
// CR LF; it counts the bytes of `bytes` that it took. Only for files and
// consoles: after a short write to a pipe its count could not be mapped
// back to the caller's bytes.
OutputWritten writeThroughRuntime(std::FILE* stream, const char* bytes, std::size_t count) {
  std::size_t taken = 0;
  while (taken < count) {
    forgetWriteError();
    const DWORD piece = transferSize(count - taken);
    const int written = _write(_fileno(stream), bytes + taken, piece);
    if (written <= 0) {
      return {taken, writeError()};
    }
    taken += static_cast<std::size_t>(written);
  }
  return {taken, 0};
}

// Where a text-mode write stands in the caller's bytes: `taken` of them are
// out, and so is the CR of the LF at `taken` where `carriageReturnOut`.
struct TextModePosition {
  std::size_t taken = 0;
  bool carriageReturnOut = false;
};

bool carriageReturnComes(const char* bytes, TextModePosition position) {
  return bytes[position.taken] == '\n' && !position.carriageReturnOut;
}

char textModeByte(const char* bytes, TextModePosition position) {
  return carriageReturnComes(bytes, position) ? '\r' : bytes[position.taken];
}

void passTextModeByte(const char* bytes, TextModePosition& position) {
  if (carriageReturnComes(bytes, position)) {
    position.carriageReturnOut = true;
  } else {
    ++position.taken;
    position.carriageReturnOut = false;
  }
}

using Piece = std::array<char, 4096>;

// The pipe's buffer for what this end writes, at most a piece.
DWORD largestPiece(HANDLE pipe) {
  DWORD flags = 0;
  DWORD outgoing = 0;
  DWORD incoming = 0;
  if (GetNamedPipeInfo(pipe, &flags, &outgoing, &incoming, nullptr) == 0) {
    return std::tuple_size_v<Piece>;
  }
  const DWORD size = (flags & PIPE_SERVER_END) != 0 ? outgoing : incoming;
  return size == 0 ? std::tuple_size_v<Piece> : std::min<DWORD>(size, std::tuple_size_v<Piece>);
}

// The text-mode form of the bytes from `from` on, `limit` bytes at most.
DWORD fillPiece(
    Piece& piece, const char* bytes, std::size_t count, TextModePosition from, DWORD limit) {
  DWORD size = 0;
  for (; size < limit && from.taken < count; ++size) {
    piece[size] = textModeByte(bytes, from);
    passTextModeByte(bytes, from);
  }
  return size;
}

// Every pipe is written here, since whether it is non-blocking (PIPE_NOWAIT,
// the parent's mode, shared with it) cannot be asked of every handle: a
// server end with write access alone refuses the question. Such a pipe
// without room takes nothing of a piece (a byte-mode pipe may take part of
// it) and leaves no error that the runtime could count by, so the program
// writes it itself: in pieces that fit, halved down to one byte while none
// is taken, waiting after that. It turns each LF into CR LF as the
// runtime's text mode does.
OutputWritten writePipe(HANDLE pipe, const char* bytes, std::size_t count) {
  const DWORD largest = largestPiece(pipe);
  DWORD limit = largest;
  TextModePosition done;
  GrowingPause pause;
  Piece piece{};
  while (done.taken < count) {
    const DWORD size = fillPiece(piece, bytes, count, done, limit);
    DWORD written = 0;
    if (WriteFile(pipe, piece.data(), size, &written, nullptr) == 0) {
      return {done.taken, causeOfWindowsError(GetLastError())};
    }
    for (DWORD i = 0; i < written; ++i) {
      passTextModeByte(bytes, done);
    }
    if (written > 0) {
      limit = largest;
      pause = GrowingPause{};
    } else if (limit > 1) {
      limit /= 2;
    } else {
      pause.wait();
    }
  }
  return {done.taken, 0};
}

OutputWritten writeStandardStream(DWORD handleName,
                                  std::FILE* stream,
                                  const char* bytes,
                                  std::size_t count) {
  HANDLE handle = GetStdHandle(handleName);
  return GetFileType(handle) == FILE_TYPE_PIPE ? writePipe(handle, bytes, count)
                                               : writeThroughRuntime(stream, bytes, count);
}

}  // namespace

OutputWritten writeStandardOutput(const char* bytes, std::size_t count) {
  return writeStandardStream(STD_OUTPUT_HANDLE, stdout, bytes, count);
}

OutputWritten writeStandardError(const char* bytes, std::size_t count) {
  return writeStandardStream(STD_ERROR_HANDLE, stderr, bytes, count);
}

int closeStandardOutput() {
  forgetWriteError();
  return std::fclose(stdout) == 0 ? 0 : writeError();
}

namespace {

// ReadFile's 0 bytes on a Windows pipe are an empty message or write, no
// end: that is ERROR_BROKEN_PIPE. A Unix pipe that wine hands over, or a
// handle without the right to read attributes, gives 0 bytes at its end and
// no pipe information. Standard input stays the same handle for the run.
bool inputIsWindowsPipe() {
  static const bool windowsPipe =
      GetNamedPipeInfo(GetStdHandle(STD_INPUT_HANDLE), nullptr, nullptr, nullptr, nullptr) != 0;
  return windowsPipe;
}

// A non-blocking pipe with nothing in it, or a mailslot that nothing has
// reached within its read timeout, which may be 0; ERROR_SEM_TIMEOUT of any
// other handle, such as a file on a network share, is a failure.
bool nothingThereYet(HANDLE input, DWORD error) {
  return error == ERROR_NO_DATA ||
         (error == ERROR_SEM_TIMEOUT &&
          GetMailslotInfo(input, nullptr, nullptr, nullptr, nullptr) != 0);
}

// A console's output handle, such as CONOUT$, is open for writing alone,
// as a write-only descriptor is on POSIX, whatever error its read gives.
int causeOfFailedRead(HANDLE input, DWORD error) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  return GetConsoleScreenBufferInfo(input, &screen) != 0 ? inputOpenForWritingOnly
                                                         : causeOfWindowsError(error);
}

// When the next read comes after a read that gave nothing: at once after
// an empty message, which a blocking pipe has waited for already; after a
// pause while a non-blocking pipe is empty.
enum class NextRead { atOnce, afterPause };

using ReadTurn = std::variant<InputRead, NextRead>;

// What one read gave: bytes, the end or a failure; or nothing yet.
ReadTurn readOnce(HANDLE input, char* bytes, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(input, bytes, transferSize(size), &count, nullptr) != 0) {
    if (count == 0 && inputIsWindowsPipe()) {
      return NextRead::atOnce;
    }
    return InputRead{count, 0};
  }
  const DWORD error = GetLastError();
  if (error == ERROR_MORE_DATA) {
    return InputRead{count, 0};
  }
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) {
    return InputRead{0, 0};
  }
  if (nothingThereYet(input, error)) {
    return NextRead::afterPause;
  }
  return InputRead{0, causeOfFailedRead(input, error)};
}

}  // namespace

// The handle itself, not the runtime's text mode: a byte read is a byte of
// the file, so that what is given back lands exactly. A message longer
// than `size` comes in several reads. Empty messages are read past, each
// as it comes; only a non-blocking pipe or a mailslot with nothing in it is
// paused on, so that each turn takes a message or sleeps.
InputRead readStandardInput(char* bytes, std::size_t size) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  GrowingPause pause;
  for (;;) {
    const ReadTurn turn = readOnce(input, bytes, size);
    if (const InputRead* read = std::get_if<InputRead>(&turn)) {
      return *read;
    }
    if (std::get<NextRead>(turn) == NextRead::afterPause) {
      pause.wait();
    }
  }
}

// PAUSE is for a real console alone: the null device and other character
// devices are no console, and GetConsoleMode tells them apart.
StandardInputKind standardInputKind() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  switch (GetFileType(input)) {
    case FILE_TYPE_CHAR:
      return GetConsoleMode(input, &mode) != 0 ? StandardInputKind::console
                                               : StandardInputKind::stream;
    case FILE_TYPE_DISK:
      return StandardInputKind::file;
    default:
      return StandardInputKind::stream;
  }
}

bool standardInputReadsPastTheLine() { return false; }

// A pipe cannot be waited on with a time limit, so it is looked into in
// short steps; anything else that is no pipe cannot tell.
bool standardInputReadyBefore(std::chrono::steady_clock::time_point deadline) {
  constexpr DWORD stepMilliseconds = 1;
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    DWORD available = 0;
    if (PeekNamedPipe(input, nullptr, 0, nullptr, &available, nullptr) == 0) {
      return false;
    }
    if (available > 0) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    Sleep(stepMilliseconds);
  }
}

bool giveBackToStandardInput(std::size_t count) {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (GetFileType(input) != FILE_TYPE_DISK) {
    return false;
  }
  LARGE_INTEGER back{};
  back.QuadPart = -static_cast<LONGLONG>(count);
  return SetFilePointerEx(input, back, nullptr, FILE_CURRENT) != 0;
}
