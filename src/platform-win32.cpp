#include <windows.h>

#include <cstdlib>

#include "platform.h"

#ifndef ENABLE_VIRTUAL_TERMINAL_PROCESSING
#define ENABLE_VIRTUAL_TERMINAL_PROCESSING 0x0004
#endif

void prepareConsole() {
  // The mode replaces the old one as a whole and stays after the program
  // ends; when standard output is no console the call fails harmlessly.
  HANDLE konsola = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD dwMode = 0;
  dwMode |= ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING;
  SetConsoleMode(konsola, dwMode);
}

// A Windows console shows the code page 852 bytes themselves.
bool showsUtf8(std::FILE* /*stream*/) { return false; }

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) { Sleep(milliseconds); }

void SystemPlatform::waitForKeyPress() {
  // PAUSE of the command interpreter reads the key itself; its prompt goes
  // to the null device.
  std::system("pause>nul");
}
