// The operating system's side of the program; one implementation file per
// platform (platform-posix.cpp, platform-win32.cpp).
#pragma once

#include "dialogue_platform.h"

// Makes standard output show the texts as meant. Runs before the first text.
void prepareConsole();

class SystemPlatform final : public DialoguePlatform {
 public:
  void sleepMilliseconds(unsigned milliseconds) override;
  // Where standard input is a pipe or a file rather than a terminal, POSIX
  // systems take the next byte of std::cin, the stream of the line.
  void waitForKeyPress() override;
  void endProcess(int status) override;
};
