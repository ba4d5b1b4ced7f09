#include "lost_output.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>

#include "exit_status.h"
#include "standard_handles.h"
#include "texts.h"

namespace {

struct PolishReason {
  int error;
  const char* words;
};

// Every cause that write, close, fflush and fclose list, and the program's
// own. C++ defines all of them but the disk quota, which some systems lack.
constexpr PolishReason polishReasons[] = {
    {ENOSPC, texts::noSpaceLeft},
    {EPIPE, texts::brokenPipe},
    {EBADF, texts::outputClosed},
    {outputOpenForReadingOnly, texts::outputOpenForReadingOnly},
    {EIO, texts::inputOutputError},
    {EFBIG, texts::fileTooLarge},
#ifdef EDQUOT
    {EDQUOT, texts::diskQuotaExceeded},
#endif
    {EAGAIN, texts::temporarilyUnavailable},
#if EWOULDBLOCK != EAGAIN
    {EWOULDBLOCK, texts::temporarilyUnavailable},
#endif
    {ECONNRESET, texts::connectionReset},
    {EDESTADDRREQ, texts::noDestinationAddress},
    {EINTR, texts::interruptedCall},
    {EINVAL, texts::invalidArgument},
    {ENETDOWN, texts::networkDown},
    {ENETUNREACH, texts::networkUnreachable},
    {ENOBUFS, texts::noBufferSpace},
    {ENOMEM, texts::outOfMemory},
    {ENXIO, texts::noSuchDeviceOrAddress},
    {EPERM, texts::notPermitted},
    {EACCES, texts::accessDenied},
};

std::string reasonFor(int error) {
  for (const PolishReason& reason : polishReasons) {
    if (reason.error == error) {
      return reason.words;
    }
  }
  return std::strerror(error);
}

}  // namespace

int reportLostOutput(int status, std::optional<int> outputError, std::ostream& errorOutput) {
  if (!outputError) {
    return status;
  }
  // One write, so that the line cannot interleave with other writers. If
  // standard error fails too, there is nobody left to tell; the status
  // still says it.
  const std::string line = texts::lostOutputError + reasonFor(*outputError) + '\n';
  errorOutput.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
  return status == statusAfterAnswer ? statusAfterLostOutput : status;
}
