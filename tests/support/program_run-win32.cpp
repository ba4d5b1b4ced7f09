#include <windows.h>

#include <array>
#include <stdexcept>
#include <string>

#include "program_run.h"

namespace {

std::string programDirectory() {
  std::array<char, MAX_PATH> path{};
  const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::string directory(path.data(), length);
  directory.erase(directory.find_last_of("\\/") + 1);
  return directory;
}

struct Pipe {
  HANDLE read = nullptr;
  HANDLE write = nullptr;
};

// The child's end is inherited, ours is not.
Pipe makePipe(bool childReads) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe made;
  if (CreatePipe(&made.read, &made.write, &inheritable, 0) == 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  SetHandleInformation(childReads ? made.write : made.read, HANDLE_FLAG_INHERIT, 0);
  return made;
}

std::string readAll(HANDLE source) {
  std::string bytes;
  std::array<char, 4096> chunk{};
  DWORD count = 0;
  while (ReadFile(source, chunk.data(), static_cast<DWORD>(chunk.size()), &count, nullptr) != 0 &&
         count > 0) {
    bytes.append(chunk.data(), count);
  }
  return bytes;
}

// Wine now and then fails to create a process while many start at once; a
// program that cannot start at all still fails every attempt.
bool startWithRetries(std::string& commandLine,
                      const std::string& workingDirectory,
                      STARTUPINFOA& startup,
                      PROCESS_INFORMATION& process) {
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
      return true;
    }
    Sleep(pauseMilliseconds);
  }
  return false;
}

}  // namespace

std::string silniaProgramPath() { return programDirectory() + "silnia.exe"; }

ProgramRun runSilnia(const std::string& standardInput, const std::string& workingDirectory) {
  std::string commandLine = "\"" + silniaProgramPath() + "\"";
  const Pipe input = makePipe(true);
  const Pipe output = makePipe(false);
  const Pipe error = makePipe(false);

  STARTUPINFOA startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input.read;
  startup.hStdOutput = output.write;
  startup.hStdError = error.write;
  PROCESS_INFORMATION process{};
  const auto start = std::chrono::steady_clock::now();
  if (!startWithRetries(commandLine, workingDirectory, startup, process)) {
    throw std::runtime_error("cannot start silnia.exe, error " + std::to_string(GetLastError()));
  }
  CloseHandle(input.read);
  CloseHandle(output.write);
  CloseHandle(error.write);
  DWORD written = 0;
  WriteFile(input.write,
            standardInput.data(),
            static_cast<DWORD>(standardInput.size()),
            &written,
            nullptr);
  CloseHandle(input.write);

  ProgramRun run;
  // The program writes little, so reading one pipe after the other cannot
  // fill the second one.
  run.standardOutput = readAll(output.read);
  run.standardError = readAll(error.read);
  WaitForSingleObject(process.hProcess, INFINITE);
  run.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  run.exitStatus = static_cast<int>(exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output.read);
  CloseHandle(error.read);
  return run;
}

std::string withPlatformLineEnds(const std::string& text) {
  std::string converted;
  for (const char character : text) {
    if (character == '\n') {
      converted.push_back('\r');
    }
    converted.push_back(character);
  }
  return converted;
}
