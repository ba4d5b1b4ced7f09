#include "platform.h"

#include <chrono>
#include <thread>

#include "key_wait.h"
#include "standard_handles.h"

// Before the dialogue: a stop and bg may come while it still writes.
SystemPlatform::SystemPlatform(StandardInputBuffer& standardInput) : standardInput(standardInput) {
  noteContinuesFromNowOn();
}

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
  // The run reads no more: a next run on a file starts after this one's
  // line, even if this one is killed during the wait.
  standardInput.giveBackUnread();
  // At least that long, also where a signal interrupts the sleep.
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void SystemPlatform::waitForKeyPress() {
  if (standardInputKind() == StandardInputKind::console) {
    waitForTerminalKey(standardInput.in_avail() > 0);
  } else {
    standardInput.takeKey();
  }
}
