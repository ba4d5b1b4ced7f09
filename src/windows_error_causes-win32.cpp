#include "windows_error_causes.h"

#include <windows.h>

#include <cerrno>

#include "stream_causes.h"

namespace {

struct SystemErrorCause {
  unsigned long systemError;
  int cause;
};

// One table for reads and writes alike: the Windows error of a failed call
// says more than the errno that the runtime makes of it (a reader that has
// gone comes as EINVAL, a read-only file as EBADF). A quota of the process
// comes as ENOBUFS: a full disk quota is ERROR_DISK_FULL. A socket whose
// peer has reset the connection gives ERROR_NETNAME_DELETED to WriteFile,
// WSAECONNRESET to Winsock. A read takes ERROR_NO_DATA and
// ERROR_BROKEN_PIPE for a wait and an end before it looks here.
constexpr SystemErrorCause systemErrorCauses[] = {
    {ERROR_NO_DATA, EPIPE},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_PIPE_NOT_CONNECTED, EPIPE},
    {ERROR_PIPE_LISTENING, pipeNotOpenYet},
    {ERROR_BAD_PIPE, pipeInBadState},
    {ERROR_NETNAME_DELETED, ECONNRESET},
    {WSAECONNRESET, ECONNRESET},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_INVALID_HANDLE, EBADF},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES},
    {ERROR_WRITE_PROTECT, EACCES},
    {ERROR_NOT_ENOUGH_QUOTA, ENOBUFS},
    {ERROR_NO_SYSTEM_RESOURCES, ENOBUFS},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_IO_DEVICE, EIO},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_OPERATION_ABORTED, EINTR},
};

}  // namespace

// Any other error keeps its number rather than pass for another cause.
int causeOfWindowsError(unsigned long systemError) {
  for (const SystemErrorCause& known : systemErrorCauses) {
    if (known.systemError == systemError) {
      return known.cause;
    }
  }
  return windowsErrorCause(systemError);
}
