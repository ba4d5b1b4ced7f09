// A stand-in for the operating system that only notes what was asked of it.
#pragma once

#include <string>
#include <vector>

#include "dialogue_platform.h"

class RecordingPlatform final : public DialoguePlatform {
 public:
  void sleepMilliseconds(unsigned milliseconds) override {
    calls.push_back("sleep " + std::to_string(milliseconds));
  }
  void waitForKeyPress() override { calls.emplace_back("key"); }

  std::vector<std::string> calls;
};
