// Runs silnia.exe on this program's console and reports the console's output
// mode afterwards. It first sets the mode to 3 (processed output, wrap at end
// of line), so a program that only adds virtual-terminal processing would
// leave 7 behind, and one that sets the whole mode leaves 5.
#include <windows.h>

#include <cstdio>
#include <stdexcept>
#include <string>

#include "windows_process.h"

namespace {

constexpr int noConsole = 77;
constexpr DWORD modeBefore = ENABLE_PROCESSED_OUTPUT | ENABLE_WRAP_AT_EOL_OUTPUT;

void runSilniaOnConsole(HANDLE console, const std::string& input) {
  const Pipe pipe = makePipe(true);
  const PROCESS_INFORMATION process =
      startSilniaExe(pipe.read, console, GetStdHandle(STD_ERROR_HANDLE));
  CloseHandle(pipe.read);
  DWORD written = 0;
  WriteFile(pipe.write, input.data(), static_cast<DWORD>(input.size()), &written, nullptr);
  CloseHandle(pipe.write);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (argumentCount != 2) {
    std::fprintf(stderr, "usage: console_mode_probe RESULT_FILE\n");
    return 2;
  }
  HANDLE console = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (SetConsoleMode(console, modeBefore) == 0 || GetConsoleMode(console, &mode) == 0 ||
      mode != modeBefore) {
    return noConsole;
  }
  try {
    runSilniaOnConsole(console, "5\n");
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 3;
  }
  if (GetConsoleMode(console, &mode) == 0) {
    return 4;
  }
  std::FILE* result = std::fopen(arguments[1], "w");
  if (result == nullptr) {
    return 5;
  }
  std::fprintf(result, "%lu\n", static_cast<unsigned long>(mode));
  std::fclose(result);
  return 0;
}
