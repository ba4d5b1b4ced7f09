#include "platform.h"

#include <windows.h>

#include <cstdlib>

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void SystemPlatform::waitForKeyPress() {
  // PAUSE of the command interpreter reads the key itself, from a file at
  // the byte after the line; its prompt goes to the null device.
  standardInput.giveBackUnread();
  std::system("pause>nul");
}
