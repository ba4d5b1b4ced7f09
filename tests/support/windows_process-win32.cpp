#include "windows_process.h"

#include <array>
#include <stdexcept>

#include "program_run.h"

std::string silniaProgramPath() {
  std::array<char, MAX_PATH> path{};
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::string directory(path.data(), length);
  directory.erase(directory.find_last_of("\\/") + 1);
  return directory + "silnia.exe";
}

Pipe makePipe(bool childReads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe made;
  if (CreatePipe(&made.read, &made.write, &inheritable, 0) == 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  SetHandleInformation(childReads ? made.write : made.read, HANDLE_FLAG_INHERIT, 0);
  return made;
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
  std::string commandLine = "\"" + silniaProgramPath() + "\"";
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
