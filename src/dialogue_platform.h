// What the dialogue needs from the operating system. Tests put a recording
// fake in its place, so they see which wait happened without waiting.
#pragma once

class DialoguePlatform {
 public:
  DialoguePlatform() = default;
  DialoguePlatform(const DialoguePlatform&) = delete;
  DialoguePlatform& operator=(const DialoguePlatform&) = delete;
  virtual ~DialoguePlatform() = default;

  virtual void sleepMilliseconds(unsigned milliseconds) = 0;
  // Waits for one key press and shows nothing.
  virtual void waitForKeyPress() = 0;
};
