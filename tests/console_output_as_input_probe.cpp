// Runs silnia.exe with this program's console output, CONOUT$, as its
// standard input: a console handle that is open, but for writing alone. It
// reports whether the run named it so, in the report of an unreadable
// input, with the status of a line without a number.
#include <windows.h>

#include <array>
#include <cstdio>
#include <exception>
#include <string>

#include "expected_output.h"
#include "program_run.h"
#include "windows_process.h"

namespace {

constexpr int noConsole = 77;
constexpr char namedAsItIs[] = "named as open for writing only";

HANDLE openConsoleOutput() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileA("CONOUT$",
                     GENERIC_READ | GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inheritable,
                     OPEN_EXISTING,
                     0,
                     nullptr);
}

// What the run showed, where it is not what is wanted; bytes outside
// printable ASCII as \xNN.
std::string finding(const HandlesRun& run) {
  const std::string wanted = withPlatformLineEnds(
      expected::readErrorLine("standardowe wejście jest otwarte tylko do zapisu"));
  if (run.exitCode == 1 && run.standardError == wanted) {
    return namedAsItIs;
  }
  std::string shown = "status " + std::to_string(run.exitCode) + ", standard error ";
  for (const char byte : run.standardError) {
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F) {
      shown.push_back(byte);
    } else {
      std::array<char, 5> escaped{};
      std::snprintf(escaped.data(), escaped.size(), "\\x%02X", value);
      shown += escaped.data();
    }
  }
  return shown;
}

}  // namespace

int main(int argumentCount, char** arguments) {
  if (argumentCount != 2) {
    std::fprintf(stderr, "usage: console_output_as_input_probe RESULT_FILE\n");
    return 2;
  }
  HANDLE screen = openConsoleOutput();
  if (screen == INVALID_HANDLE_VALUE) {
    return noConsole;
  }
  std::string found;
  try {
    found = finding(runSilniaExeOn(screen, nullptr));
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "%s\n", failure.what());
    return 3;
  }
  std::FILE* result = std::fopen(arguments[1], "w");
  if (result == nullptr) {
    return 5;
  }
  std::fprintf(result, "%s\n", found.c_str());
  std::fclose(result);
  return 0;
}
