#include "platform.h"

#include <cerrno>
#include <ctime>

#include "key_wait.h"
#include "standard_handles.h"

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
  // The run reads no more: a next run on a file starts after this one's
  // line, even if this one is killed during the wait.
  standardInput.giveBackUnread();
  timespec remaining{static_cast<std::time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}

void SystemPlatform::waitForKeyPress() {
  if (standardInputKind() == StandardInputKind::console) {
    waitForTerminalKey(standardInput);
  } else {
    standardInput.takeKey();
  }
}
