// The causes of a failed standard stream that the program names itself,
// beside the errno values, which are all positive. The handles give them
// and the report of failed streams names them.
#pragma once

// Standard output is open for reading alone.
inline constexpr int outputOpenForReadingOnly = -1;
// Windows: nobody has opened the other end of a pipe yet.
inline constexpr int pipeNotOpenYet = -2;
// Windows: the pipe is in no state for the call.
inline constexpr int pipeInBadState = -3;
// Standard input is open for writing alone.
inline constexpr int inputOpenForWritingOnly = -4;

// Windows: an error that no cause above names keeps its number, as a cause
// below all of them. Windows error codes have 16 bits, those of programs
// bit 29 too; no higher bit comes from a read or a write. Only the Windows
// build unpacks it again (system_error_words-win32.cpp).
inline constexpr int firstWindowsErrorCause = -5;
constexpr int windowsErrorCause(unsigned long systemError) {
  constexpr unsigned long errorCodeBits = 0x3FFFFFFFUL;
  return firstWindowsErrorCause - static_cast<int>(systemError & errorCodeBits);
}
