#include "windows_process.h"

#include <array>
#include <stdexcept>

std::string silniaExePath() {
  std::array<char, MAX_PATH> path{};
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::string directory(path.data(), length);
  directory.erase(directory.find_last_of("\\/") + 1);
  return directory + "silnia.exe";
}

PROCESS_INFORMATION startSilniaExe(HANDLE input,
                                   HANDLE output,
                                   HANDLE error,
                                   const std::string& workingDirectory) {
  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  std::string commandLine = "\"" + silniaExePath() + "\"";
  PROCESS_INFORMATION process{};
  // Wine now and then fails to create a process while many start at once; a
  // program that cannot start at all still fails every attempt.
  constexpr int attempts = 3;
  constexpr DWORD pauseMilliseconds = 200;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    if (CreateProcessA(nullptr,
                       commandLine.data(),
                       nullptr,
                       nullptr,
                       TRUE,
                       0,
                       nullptr,
                       workingDirectory.empty() ? nullptr : workingDirectory.c_str(),
                       &startup,
                       &process) != 0) {
      return process;
    }
    Sleep(pauseMilliseconds);
  }
  throw std::runtime_error("cannot start silnia.exe, error " + std::to_string(GetLastError()));
}
