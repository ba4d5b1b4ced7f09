#include "stream_failure_report.h"

#include <cerrno>
#include <optional>
#include <ostream>
#include <string>

#include "exit_status.h"
#include "stream_causes.h"
#include "system_error_words.h"
#include "texts.h"

namespace {

struct PolishReason {
  int error;
  const char* words;
};

// Every cause that read, write, close, fflush and fclose list, and the
// program's own; a closed stream (EBADF) is named by each stream itself,
// and only standard input can be a directory.
// C++ defines all of them but the disk quota, which some systems lack.
constexpr PolishReason polishReasons[] = {
    {ENOSPC, texts::noSpaceLeft},
    {EPIPE, texts::brokenPipe},
    {outputOpenForReadingOnly, texts::outputOpenForReadingOnly},
    {inputOpenForWritingOnly, texts::inputOpenForWritingOnly},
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
    {EISDIR, texts::inputIsADirectory},
    {pipeNotOpenYet, texts::pipeNotOpenYet},
    {pipeInBadState, texts::pipeInBadState},
};

std::string reasonFor(int error) {
  for (const PolishReason& reason : polishReasons) {
    if (reason.error == error) {
      return reason.words;
    }
  }
  return systemErrorWords(error);
}

struct StreamWords {
  const char* failed;  // the line's start
  const char* closed;  // the reason for EBADF
};

constexpr StreamWords inputWords{texts::failedReadError, texts::inputClosed};
constexpr StreamWords outputWords{texts::lostOutputError, texts::outputClosed};

std::string lineFor(const StreamWords& words, std::optional<int> error) {
  if (!error) {
    return {};
  }
  return words.failed + (*error == EBADF ? words.closed : reasonFor(*error)) + '\n';
}

}  // namespace

int reportStreamFailures(int status, const StreamFailures& failures, std::ostream& errorOutput) {
  const std::string lines =
      lineFor(inputWords, failures.readError) + lineFor(outputWords, failures.outputError);
  // One write, so that the lines cannot interleave with other writers. If
  // standard error fails too, there is nobody left to tell; the status
  // still says it.
  if (!lines.empty()) {
    errorOutput.write(lines.data(), static_cast<std::streamsize>(lines.size())).flush();
  }
  return failures.outputError && status == statusAfterAnswer ? statusAfterLostOutput : status;
}
