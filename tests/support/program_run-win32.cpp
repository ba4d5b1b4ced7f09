#include <windows.h>

#include <array>
#include <stdexcept>
#include <thread>

#include "program_run.h"
#include "windows_process.h"

namespace {

// A message longer than the chunk comes in several reads.
bool readChunk(HANDLE source, char* bytes, DWORD size, DWORD& count) {
  return (ReadFile(source, bytes, size, &count, nullptr) != 0 ||
          GetLastError() == ERROR_MORE_DATA) &&
         count > 0;
}

std::string readAll(HANDLE source) {
  std::string bytes;
  std::array<char, 4096> chunk{};
  DWORD count = 0;
  while (readChunk(source, chunk.data(), static_cast<DWORD>(chunk.size()), count)) {
    bytes.append(chunk.data(), count);
  }
  return bytes;
}

// A slow reader: one byte, then a pause, until the output ends.
std::string readSlowly(HANDLE source, std::chrono::milliseconds interval) {
  std::string bytes;
  char byte = 0;
  DWORD count = 0;
  while (readChunk(source, &byte, 1, count)) {
    bytes.push_back(byte);
    std::this_thread::sleep_for(interval);
  }
  return bytes;
}

// Reads the program's standard output until it holds `text` or ends.
void readOutputUntil(HANDLE source, const std::string& text, std::string& output) {
  std::array<char, 4096> chunk{};
  DWORD count = 0;
  while (source != nullptr && output.find(text) == std::string::npos &&
         readChunk(source, chunk.data(), static_cast<DWORD>(chunk.size()), count)) {
    output.append(chunk.data(), count);
  }
}

// Writes all of `bytes` in one write, which is one message on a message
// pipe; nothing at all for no bytes, which would be an empty message.
bool writeInput(HANDLE inputEnd, const std::string& bytes) {
  if (bytes.empty()) {
    return true;
  }
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(inputEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return wrote != 0 && written == bytes.size();
}

// One message of a message pipe, an empty one too.
bool writeMessage(HANDLE inputEnd, const std::string& bytes) {
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(inputEnd, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  return wrote != 0 && written == bytes.size();
}

bool writeMessages(HANDLE inputEnd, const std::vector<std::string>& messages) {
  bool wrote = true;
  for (const std::string& message : messages) {
    wrote = writeMessage(inputEnd, message) && wrote;
  }
  return wrote;
}

// Empty messages for `time`, one every `interval`; false if one was not
// taken.
bool writeEmptyMessages(HANDLE inputEnd,
                        std::chrono::milliseconds time,
                        std::chrono::milliseconds interval) {
  const auto end = std::chrono::steady_clock::now() + time;
  bool wrote = true;
  while (wrote && std::chrono::steady_clock::now() < end) {
    wrote = writeMessage(inputEnd, "");
    std::this_thread::sleep_for(interval);
  }
  return wrote;
}

// The second part of the input, if any; false if it was not fully written.
bool writeLaterInput(const RunSetup& setup,
                     HANDLE inputEnd,
                     HANDLE outputEnd,
                     std::string& output) {
  if (setup.laterInput.empty()) {
    return true;
  }
  readOutputUntil(outputEnd, setup.laterInputAfterOutput, output);
  bool wrote = true;
  if (setup.emptyMessagesBeforeLaterInput) {
    wrote = writeEmptyMessages(inputEnd, setup.laterInputDelay, setup.emptyMessageInterval);
  } else {
    std::this_thread::sleep_for(setup.laterInputDelay);
  }
  return writeInput(inputEnd, setup.laterInput) && wrote;
}

// Ends a run that is still going `limit` after `start`, where a limit is set.
void endAtTheLimit(HANDLE process,
                   std::chrono::steady_clock::time_point start,
                   std::chrono::milliseconds limit) {
  if (limit.count() == 0) {
    return;
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      start + limit - std::chrono::steady_clock::now());
  const DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count()) : 0;
  if (WaitForSingleObject(process, wait) == WAIT_TIMEOUT) {
    TerminateProcess(process, terminatedCode);
  }
}

}  // namespace

// Windows has neither /dev/full, SIGPIPE nor strace; a pipe nobody reads
// makes every write fail.
bool canSetUp(StandardOutput output) {
  return output == StandardOutput::pipe || output == StandardOutput::readerGoneSigpipeIgnored ||
         output == StandardOutput::readOnlyFile;
}

namespace {

struct ReadOnlyFile {
  std::array<char, MAX_PATH> path{};
  HANDLE handle = nullptr;
};

// An empty file, opened for reading alone, that the child inherits.
ReadOnlyFile openReadOnlyFile() {
  ReadOnlyFile file;
  std::array<char, MAX_PATH> folder{};
  GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
  GetTempFileNameA(folder.data(), "sil", 0, file.path.data());
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  file.handle = CreateFileA(file.path.data(),
                            GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inheritable,
                            OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file.handle == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open the read-only output file");
  }
  return file;
}

Pipe makeInputPipe(const RunSetup& setup) {
  if (setup.inputMailslot) {
    return makeMailslot();
  }
  Pipe input = setup.inputMessages ? makeMessagePipe() : makePipe(true);
  if (setup.inputNonBlocking) {
    makeNonBlocking(input.read);
  }
  if (setup.inputWithoutReadAttributes) {
    input.read = readDataOnlyDuplicate(input.read);
  }
  return input;
}

Pipe makeOutputPipe(const RunSetup& setup) {
  if (setup.outputPipe == WindowsOutputPipe::outboundServerEnd) {
    return makeOutboundPipe(static_cast<DWORD>(setup.outputPipeSize), setup.outputNonBlocking);
  }
  Pipe output = makePipe(false, static_cast<DWORD>(setup.outputPipeSize));
  if (setup.outputNonBlocking) {
    makeNonBlocking(output.write);
  }
  if (setup.outputPipe == WindowsOutputPipe::writeOnlyDuplicate) {
    output.write = writeOnlyDuplicate(output.write);
  }
  return output;
}

Pipe makeErrorPipe(const RunSetup& setup) {
  const Pipe error = makePipe(false, static_cast<DWORD>(setup.errorPipeSize));
  if (setup.errorNonBlocking) {
    makeNonBlocking(error.write);
  }
  return error;
}

// A pipe read `delay` late, then slowly where `byteInterval` is not 0.
std::string readLate(HANDLE source,
                     std::chrono::milliseconds delay,
                     std::chrono::milliseconds byteInterval) {
  std::this_thread::sleep_for(delay);
  return byteInterval.count() > 0 ? readSlowly(source, byteInterval) : readAll(source);
}

// Where standard output goes other than to its pipe: a read-only file, or
// a file whose bytes are read back after the run.
HANDLE makeOutputFile(const RunSetup& setup, ReadOnlyFile& readOnly) {
  if (setup.output == StandardOutput::readOnlyFile) {
    readOnly = openReadOnlyFile();
    return readOnly.handle;
  }
  return setup.outputToFile ? makeTemporaryFile() : nullptr;
}

std::string readOutputFile(HANDLE file) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  return readAll(file);
}

std::chrono::microseconds cpuTimeOf(FILETIME kernel, FILETIME user) {
  const auto ticks = [](FILETIME time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32U) | time.dwLowDateTime;
  };
  // FILETIME counts 100 ns.
  return std::chrono::microseconds((ticks(kernel) + ticks(user)) / 10);
}

bool underWine() {
  HMODULE system = GetModuleHandleA("ntdll.dll");
  return system != nullptr && GetProcAddress(system, "wine_get_version") != nullptr;
}

// The CPU time of a run that has ended. Wine (8.0) answers GetProcessTimes
// for another process with the caller's own times, but reads the times of
// a thread from the system: there it is the time of the run's main thread,
// where all of silnia.exe's work is done.
std::chrono::microseconds cpuTimeOfRun(const PROCESS_INFORMATION& process) {
  FILETIME created{};
  FILETIME ended{};
  FILETIME kernel{};
  FILETIME user{};
  const BOOL got = underWine()
                       ? GetThreadTimes(process.hThread, &created, &ended, &kernel, &user)
                       : GetProcessTimes(process.hProcess, &created, &ended, &kernel, &user);
  if (got == 0) {
    throw std::runtime_error("cannot read the run's CPU time");
  }
  return cpuTimeOf(kernel, user);
}

// Standard input from `inputFile` where it is given, from a pipe of
// `standardInput` otherwise.
ProgramRun runOn(const std::string& standardInput, const RunSetup& setup, HANDLE inputFile) {
  if (!canSetUp(setup.output)) {
    throw std::invalid_argument("no such standard output for Windows test runs");
  }
  const Pipe input = makeInputPipe(setup);
  ReadOnlyFile readOnly;
  HANDLE outputFile = makeOutputFile(setup, readOnly);
  // No output pipe beside a file: the program would hold its end, which it
  // inherits, open to its end, and the pipe's reader with it.
  Pipe output = outputFile != nullptr ? Pipe{} : makeOutputPipe(setup);
  const Pipe error = makeErrorPipe(setup);
  if (setup.output == StandardOutput::readerGoneSigpipeIgnored) {
    // Gone before the program starts, so that its very first write fails.
    CloseHandle(output.read);
    output.read = nullptr;
  }
  const auto start = std::chrono::steady_clock::now();
  const PROCESS_INFORMATION process =
      startSilniaExe(inputFile != nullptr ? inputFile : input.read,
                     outputFile != nullptr ? outputFile : output.write,
                     error.write,
                     setup.workingDirectory);
  // The read end stays open here too, so that what the program left in
  // the pipe can be read after it has ended.
  if (output.write != nullptr) {
    CloseHandle(output.write);
  }
  if (readOnly.handle != nullptr) {
    CloseHandle(readOnly.handle);
    outputFile = nullptr;
  }
  CloseHandle(error.write);
  const bool inputWritten =
      writeInput(input.write, standardInput) && writeMessages(input.write, setup.messages);
  ProgramRun run;
  const bool laterInputWritten =
      writeLaterInput(setup, input.write, output.read, run.standardOutput);
  run.endedWhileInputOpen =
      setup.inputHeldOpen.count() > 0 &&
      WaitForSingleObject(process.hProcess, static_cast<DWORD>(setup.inputHeldOpen.count())) ==
          WAIT_OBJECT_0;
  CloseHandle(input.write);
  endAtTheLimit(process.hProcess, start, setup.runLimit);

  // The program writes little, so reading one pipe after the other cannot
  // fill the second one.
  if (output.read != nullptr) {
    run.standardOutput += readLate(output.read, setup.outputReadDelay, setup.outputByteInterval);
  }
  run.standardError = readLate(error.read, setup.errorReadDelay, setup.errorByteInterval);
  WaitForSingleObject(process.hProcess, INFINITE);
  run.cpuTime = cpuTimeOfRun(process);
  run.inputLeft = readAll(input.read);
  CloseHandle(input.read);
  if (readOnly.handle != nullptr) {
    DeleteFileA(readOnly.path.data());
  }
  if (outputFile != nullptr) {
    run.standardOutput += readOutputFile(outputFile);
    CloseHandle(outputFile);
  }
  run.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  DWORD exitCode = 0;
  GetExitCodeProcess(process.hProcess, &exitCode);
  run.exitStatus = static_cast<int>(exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (output.read != nullptr) {
    CloseHandle(output.read);
  }
  CloseHandle(error.read);
  if (!inputWritten || !laterInputWritten) {
    run.standardError += "[test: input not fully written]";
  }
  return run;
}

// One inherited handle, whose position the runs share.
HANDLE makeAnswersFile(const std::string& contents) {
  HANDLE file = makeTemporaryFile();
  DWORD written = 0;
  WriteFile(file, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  return file;
}

}  // namespace

ProgramRun runSilnia(const std::string& standardInput, const RunSetup& setup) {
  return runOn(standardInput, setup, nullptr);
}

std::vector<ProgramRun> runSilniaInTurnOnOneFile(const std::string& fileContents, int runs) {
  HANDLE file = makeAnswersFile(fileContents);
  std::vector<ProgramRun> done;
  done.reserve(static_cast<std::size_t>(runs));
  for (int run = 0; run < runs; ++run) {
    done.push_back(runOn("", RunSetup{}, file));
  }
  CloseHandle(file);
  return done;
}

std::vector<ProgramRun> runSilniaInTurnOnOnePipe(const std::vector<std::string>& writes,
                                                 int runs,
                                                 bool messageMode) {
  const Pipe pipe = messageMode ? makeMessagePipe() : makePipe(true);
  const bool written = writeMessages(pipe.write, writes);
  CloseHandle(pipe.write);
  std::vector<ProgramRun> done;
  done.reserve(static_cast<std::size_t>(runs));
  for (int run = 0; run < runs; ++run) {
    done.push_back(runOn("", RunSetup{}, pipe.read));
  }
  CloseHandle(pipe.read);
  if (!written) {
    done.front().standardError += "[test: input not fully written]";
  }
  return done;
}

HandlesRun runSilniaExeOn(HANDLE input, HANDLE output) {
  const Pipe outputPipe = makePipe(false);
  const Pipe error = makePipe(false);
  const PROCESS_INFORMATION process =
      startSilniaExe(input, output != nullptr ? output : outputPipe.write, error.write);
  CloseHandle(input);
  if (output != nullptr) {
    CloseHandle(output);
  }
  CloseHandle(outputPipe.write);
  CloseHandle(error.write);
  HandlesRun run;
  run.standardOutput = readAll(outputPipe.read);
  run.standardError = readAll(error.read);
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(outputPipe.read);
  CloseHandle(error.read);
  return run;
}

namespace {

// Bytes that the program has written and nobody has read yet.
bool outputWaiting(HANDLE outputEnd) {
  DWORD available = 0;
  return PeekNamedPipe(outputEnd, nullptr, 0, nullptr, &available, nullptr) != 0 && available > 0;
}

}  // namespace

TerminatedRun runTerminatedAfterItsLine(const std::string& fileContents,
                                        const std::string& outputBeforeTheLine) {
  HANDLE file = makeAnswersFile(fileContents);
  // Every write of more than a byte waits for the reader.
  const Pipe output = makePipe(false, 1);
  const Pipe error = makePipe(false);
  const PROCESS_INFORMATION process = startSilniaExe(file, output.write, error.write);
  CloseHandle(output.write);
  CloseHandle(error.write);
  std::string shown;
  readOutputUntil(output.read, outputBeforeTheLine, shown);
  while (!outputWaiting(output.read) && WaitForSingleObject(process.hProcess, 1) == WAIT_TIMEOUT) {
  }
  TerminateProcess(process.hProcess, terminatedCode);
  WaitForSingleObject(process.hProcess, INFINITE);
  TerminatedRun run;
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  run.fileLeft = readAll(file);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  CloseHandle(output.read);
  CloseHandle(error.read);
  CloseHandle(file);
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
