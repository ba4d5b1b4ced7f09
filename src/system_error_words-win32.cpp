#include "system_error_words.h"

#include <cstring>

#include "stream_causes.h"
#include "texts.h"

// A Windows error that the handles kept by its number, or an errno value.
std::string systemErrorWords(int cause) {
  if (cause <= firstWindowsErrorCause) {
    return texts::windowsErrorReason + std::to_string(firstWindowsErrorCause - cause);
  }
  return std::strerror(cause);
}
