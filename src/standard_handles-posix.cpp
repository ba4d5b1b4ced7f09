#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "standard_handles.h"

namespace {

// False if the system cannot wait on standard input at all.
bool waitUntilReadable() {
  pollfd standardInput{STDIN_FILENO, POLLIN, {}};
  while (poll(&standardInput, 1, -1) == -1) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// A pseudo-terminal's master side carries what is written into its slave,
// as a pipe does: it has no keys, no foreground and no settings of its own.
// Only a master has a pty number to give.
bool inputIsTerminalMaster() {
#ifdef TIOCGPTN
  unsigned int ptyNumber = 0;
  return ioctl(STDIN_FILENO, TIOCGPTN, &ptyNumber) == 0;
#else
  return false;
#endif
}

bool inputIsTerminal() {
  static const bool terminal = isatty(STDIN_FILENO) != 0;
  return terminal;
}

// Waits until standard output takes bytes again: 0 where it may, and where
// the next write is the last try, the cause to name if that write still
// finds no room: EAGAIN's own after the other end has hung up or reports
// an error, the errno of poll where poll itself failed.
int waitUntilWritable(int descriptor) {
  pollfd output{descriptor, POLLOUT, {}};
  while (poll(&output, 1, -1) == -1) {
    if (errno != EINTR) {
      return errno;
    }
  }
  return (output.revents & (POLLHUP | POLLERR)) == 0 ? 0 : EAGAIN;
}

// Whether the descriptor is open, for `access` alone (O_RDONLY, O_WRONLY).
bool openOnlyFor(int descriptor, int access) {
  const int flags = fcntl(descriptor, F_GETFL);
  return flags != -1 && (flags & O_ACCMODE) == access;
}

// A write to a descriptor opened for reading alone fails as one to a closed
// descriptor does; its flags tell the two apart.
int causeOfFailedWrite(int descriptor, int error) {
  return error == EBADF && openOnlyFor(descriptor, O_RDONLY) ? outputOpenForReadingOnly : error;
}

// The same for a read of standard input opened for writing alone, as after
// 0>/dev/null, or under nohup started from a terminal.
int causeOfFailedRead(int error) {
  return error == EBADF && openOnlyFor(STDIN_FILENO, O_WRONLY) ? inputOpenForWritingOnly : error;
}

// The program's own buffer, not stdio's: glibc drops what is left of its
// buffer after EAGAIN. The file's flags belong to whoever shares it, so a
// non-blocking output is waited on rather than changed.
OutputWritten writeWaiting(int descriptor, const char* bytes, std::size_t count) {
  std::size_t taken = 0;
  int causeAtLastTry = 0;
  for (;;) {
    // A write that takes nothing and gives no cause ends with no cause.
    errno = 0;
    const ssize_t written = write(descriptor, bytes + taken, count - taken);
    if (written > 0) {
      taken += static_cast<std::size_t>(written);
      if (taken == count) {
        return {taken, 0};
      }
      continue;
    }
    const int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error != EAGAIN && error != EWOULDBLOCK) {
      return {taken, causeOfFailedWrite(descriptor, error)};
    }
    if (causeAtLastTry != 0) {
      return {taken, causeAtLastTry};
    }
    causeAtLastTry = waitUntilWritable(descriptor);
  }
}

}  // namespace

// The letters become UTF-8 on the way instead (convertsToUtf8).
void prepareConsole() {}

bool convertsToUtf8(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

OutputWritten writeStandardOutput(const char* bytes, std::size_t count) {
  return writeWaiting(STDOUT_FILENO, bytes, count);
}

OutputWritten writeStandardError(const char* bytes, std::size_t count) {
  return writeWaiting(STDERR_FILENO, bytes, count);
}

int closeStandardOutput() { return close(STDOUT_FILENO) == 0 ? 0 : errno; }

// A launcher, or a program that shared the terminal and crashed, may leave
// standard input non-blocking; its flags belong to whoever shares the file,
// so the read waits instead of changing them.
//
// A terminal left non-canonical with MIN 0 and TIME 0 returns 0 at once
// while nothing is typed, which is no end of the input: there the read
// waits for poll first, and 0 after that is the end (Ctrl+D).
InputRead readStandardInput(char* bytes, std::size_t size) {
  if (inputIsTerminal() && !waitUntilReadable()) {
    return {0, errno};
  }
  for (;;) {
    const ssize_t count = read(STDIN_FILENO, bytes, size);
    if (count >= 0) {
      return {static_cast<std::size_t>(count), 0};
    }
    const bool notReadyYet = errno == EAGAIN || errno == EWOULDBLOCK;
    if (notReadyYet && !waitUntilReadable()) {
      return {0, errno};
    }
    if (!notReadyYet && errno != EINTR) {
      return {0, causeOfFailedRead(errno)};
    }
  }
}

StandardInputKind standardInputKind() {
  if (isatty(STDIN_FILENO) != 0) {
    return inputIsTerminalMaster() ? StandardInputKind::stream : StandardInputKind::console;
  }
  struct stat status {};
  const bool isFile = fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
  return isFile ? StandardInputKind::file : StandardInputKind::stream;
}

bool standardInputReadsPastTheLine() { return standardInputKind() == StandardInputKind::console; }

bool standardInputReadyBefore(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    pollfd standardInput{STDIN_FILENO, POLLIN, {}};
    const int ready = poll(&standardInput, 1, static_cast<int>(left.count()));
    if (ready >= 0) {
      return (standardInput.revents & POLLIN) != 0;
    }
    if (errno != EINTR) {
      return false;
    }
  }
}

// Only a regular file: /dev/zero and other devices have no position that a
// next reader would share.
bool giveBackToStandardInput(std::size_t count) {
  struct stat status {};
  if (fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode)) {
    return false;
  }
  return lseek(STDIN_FILENO, -static_cast<off_t>(count), SEEK_CUR) != -1;
}
