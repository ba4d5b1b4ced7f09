#include "platform.h"

#include <windows.h>

#include <cstdlib>

#include "standard_handles.h"

SystemPlatform::SystemPlatform(StandardInputBuffer& standardInput) : standardInput(standardInput) {}

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
  // The run reads no more: a next run on a file starts after this one's
  // line, even if this one is ended during the wait.
  standardInput.giveBackUnread();
  Sleep(milliseconds);
}

// PAUSE reads the handle afresh: from a pipe or a file it would miss a key
// that the read of the line took along, while a console keeps its keys
// until they are read.
void SystemPlatform::waitForKeyPress() {
  if (standardInputKind() == StandardInputKind::console) {
    // Its prompt goes to the null device.
    std::system("pause>nul");
  } else {
    standardInput.takeKey();
  }
}
