// The operating system's side of the program; one implementation file per
// platform (platform-posix.cpp with key_wait-posix.cpp, platform-win32.cpp),
// and system_platform.cpp for what both share.
#pragma once

#include <cstdio>

#include "dialogue_platform.h"

class StandardStreams;

// Makes standard output show the texts as meant. Runs before the first text.
void prepareConsole();

// Whether the stream is shown on a terminal that expects UTF-8 rather than
// the program's code page 852 bytes.
bool showsUtf8(std::FILE* stream);

class SystemPlatform final : public DialoguePlatform {
 public:
  explicit SystemPlatform(StandardStreams& streams);

  void sleepMilliseconds(unsigned milliseconds) override;
  // Where standard input is a pipe or a file rather than a terminal, POSIX
  // systems take the next byte of std::cin, the stream of the line.
  void waitForKeyPress() override;
  // Ends the process, with status 2 instead of 0 if output was lost.
  void endProcess(int status) override;

 private:
  StandardStreams& streams;
};
