// The operating system's side of the program; one implementation file per
// platform (platform-posix.cpp, platform-win32.cpp).
#pragma once

#include <iosfwd>

#include "dialogue_platform.h"

// Makes standard output show the texts as meant. Runs before the first text.
void prepareConsole();

class SystemPlatform final : public DialoguePlatform {
 public:
  // keyInput is the stream the dialogue reads its line from; where no
  // keyboard can be had, the key wait reads its next byte.
  explicit SystemPlatform(std::istream& keyInput);

  void sleepMilliseconds(unsigned milliseconds) override;
  void waitForKeyPress() override;
  void endProcess(int status) override;

 private:
  std::istream& keyInput;
};
