#include "platform.h"

#include "key_wait.h"
#include "sleep.h"
#include "standard_handles.h"

// Before the dialogue: a stop and bg may come while it still writes.
SystemPlatform::SystemPlatform(StandardInputBuffer& standardInput) : standardInput(standardInput) {
  noteContinuesFromNowOn();
}

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
  // The run reads no more: a next run on a file starts after this one's
  // line, even if this one is ended during the wait.
  standardInput.giveBackUnread();
  sleepFor(milliseconds);
}

// A pipe or a file gives its key through the buffer, which the read of the
// line may have filled with it already; a console's line is read no
// further than its end, and its own wait reads the key.
void SystemPlatform::waitForKeyPress() {
  if (standardInputKind() == StandardInputKind::console) {
    waitForTerminalKey();
  } else {
    standardInput.takeKey();
  }
}
