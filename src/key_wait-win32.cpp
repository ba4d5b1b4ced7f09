#include "key_wait.h"

#include <cstdlib>

// PAUSE reads the console afresh, and a console keeps its keys until they
// are read: the key after the line is still there for it.
void waitForTerminalKey() {
  // Its prompt goes to the null device.
  std::system("pause>nul");
}

// A Windows console has no job control: no continue can come.
void noteContinuesFromNowOn() {}
