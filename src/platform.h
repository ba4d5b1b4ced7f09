// The operating system's side of the dialogue, the same on every platform
// over the parts that differ: the handles, the key wait on a console
// (key_wait.h) and the sleep (sleep.h).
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
