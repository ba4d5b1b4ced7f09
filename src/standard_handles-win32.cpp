#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "standard_handles.h"

namespace {

struct SystemErrorCause {
  unsigned long systemError;
  int error;
};

// The Windows error of a failed write says more than the errno that the
// runtime makes of it (a reader that has gone comes as EINVAL, a read-only
// file as EBADF). A quota of the process comes as ENOBUFS: a full disk
// quota is ERROR_DISK_FULL.
constexpr SystemErrorCause writeErrorCauses[] = {
    {ERROR_NO_DATA, EPIPE},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EACCES},
    {ERROR_NOT_ENOUGH_QUOTA, ENOBUFS},
    {ERROR_NO_SYSTEM_RESOURCES, ENOBUFS},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_IO_DEVICE, EIO},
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

int writeError() {
  for (const SystemErrorCause& cause : writeErrorCauses) {
    if (cause.systemError == _doserrno) {
      return cause.error;
    }
  }
  return errno;
}

// One call never gets more than this; the loop hands over the rest.
constexpr std::size_t largestWrite = 1U << 30U;

}  // namespace

// The runtime's own write, so that its text mode still turns each line feed
// into CR LF; it counts the bytes of `bytes` that it took.
OutputWritten writeStandardOutput(const char* bytes, std::size_t count) {
  std::size_t taken = 0;
  while (taken < count) {
    forgetWriteError();
    const std::size_t piece = count - taken < largestWrite ? count - taken : largestWrite;
    const int written = _write(_fileno(stdout), bytes + taken, static_cast<unsigned>(piece));
    if (written <= 0) {
      return {taken, writeError()};
    }
    taken += static_cast<std::size_t>(written);
  }
  return {taken, 0};
}

int closeStandardOutput() {
  forgetWriteError();
  return std::fclose(stdout) == 0 ? 0 : writeError();
}

// The handle itself, not the runtime's text mode: a byte read is a byte of
// the file, so that what is given back lands exactly.
InputRead readStandardInput(char* bytes, std::size_t size) {
  DWORD count = 0;
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes, static_cast<DWORD>(size), &count, nullptr) ==
      0) {
    return {0, 0};
  }
  return {count, 0};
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
