// The operating system's side of the program, one implementation per
// platform: platform-posix.cpp (with key_wait-posix.cpp and
// standard_input-posix.cpp) and platform-win32.cpp.
#pragma once

#include <cstddef>
#include <cstdio>

#include "dialogue_platform.h"

class StandardInputBuffer;

// Makes standard output show the texts as meant. Runs before the first text.
void prepareConsole();

// Whether the stream is shown on a terminal that expects UTF-8 rather than
// the program's code page 852 bytes.
bool showsUtf8(std::FILE* stream);

// The cause of a failed write as an errno value: forget the last one before
// the write, and read it after the write failed (0 if the system gave none).
void forgetWriteError();
int writeError();

// Reads up to `size` bytes of standard input, and waits where none are
// ready yet; 0 at the end of the input or on an error.
std::size_t readStandardInput(char* bytes, std::size_t size);

// Where standard input is a file, moves its position back by `count`
// bytes, so that the next reader of the file starts there; true if it did.
// Pipes and terminals cannot take bytes back.
bool giveBackToStandardInput(std::size_t count);

class SystemPlatform final : public DialoguePlatform {
 public:
  // The key wait of a pipe or a file reads the byte after the line, which
  // the buffer of the line may hold already.
  explicit SystemPlatform(StandardInputBuffer& standardInput) : standardInput(standardInput) {}

  void sleepMilliseconds(unsigned milliseconds) override;
  void waitForKeyPress() override;

 private:
  StandardInputBuffer& standardInput;
};
