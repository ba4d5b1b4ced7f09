// The operating system's side of the dialogue, one implementation per
// platform: platform-posix.cpp (with key_wait-posix.cpp) and
// platform-win32.cpp.
#pragma once

#include "dialogue_platform.h"
#include "standard_input.h"

class SystemPlatform final : public DialoguePlatform {
 public:
  // The key wait of a pipe or a file takes the byte after the line, which
  // the buffer of the line may hold already; the sleep first gives a file
  // back what the run did not use.
  explicit SystemPlatform(StandardInputBuffer& standardInput);

  void sleepMilliseconds(unsigned milliseconds) override;
  void waitForKeyPress() override;

 private:
  StandardInputBuffer& standardInput;
};
