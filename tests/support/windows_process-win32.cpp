/*
 * Creates the standard handles that tests give to a silnia.exe child and starts the child on them.
 * The child's end is inheritable, and in a returned Pipe the other end is not, so the child cannot
 * hold the test's own end open. Named pipes and mailslots take their names from one counter, and
 * the opening test owns both ends at return, already connected. The handles then go to
 * startSilniaExe, which passes them on by inheritance. The caller closes what it receives, except
 * an end it hands to a function that closes it.
 */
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

Pipe makePipe(bool childReads, DWORD size) {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe made;
  if (CreatePipe(&made.read, &made.write, &inheritable, size) == 0) {
    throw std::runtime_error("cannot create a pipe");
  }
  // Both ends are born inheritable, so the parent's one loses the flag here. A child that
  // inherited the write end of its own input would keep that pipe open and never see its end.
  SetHandleInformation(childReads ? made.write : made.read, HANDLE_FLAG_INHERIT, 0);
  return made;
}

namespace {

// The call replaces the read mode and the wait mode together, so `mode` must hold both; a flag
// left out is switched off.
void setPipeMode(HANDLE end, DWORD mode) {
  if (SetNamedPipeHandleState(end, &mode, nullptr, nullptr) == 0) {
    throw std::runtime_error("cannot set a pipe's mode, error " + std::to_string(GetLastError()));
  }
}

}  // namespace

namespace {

// A name of this process's own under `folder`, such as \\.\pipe\.
std::string uniqueName(const std::string& folder) {
  // The process id keeps test programs running side by side apart, the counter the names within
  // one: the third call in process 1234 ends in silnia-test-1234-3.
  static int made = 0;
  return folder + "silnia-test-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(++made);
}

std::string uniquePipeName() { return uniqueName(R"(\\.\pipe\)"); }

}  // namespace

Pipe makeMessagePipe() {
  const std::string name = uniquePipeName();
  // Large enough for every message of the tests, so that a write of one
  // never waits for the reader.
  constexpr DWORD bufferSize = 65536;
  Pipe pipe;
  // With the first-instance flag, creation fails if the name already exists, rather than adding an
  // instance to another pipe. The null security attributes keep this end out of the child.
  pipe.write = CreateNamedPipeA(name.c_str(),
                                PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_MESSAGE | PIPE_WAIT,
                                1,
                                bufferSize,
                                bufferSize,
                                0,
                                nullptr);
  if (pipe.write == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create a message pipe");
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // The right to write attributes is the right to set the read mode.
  pipe.read = CreateFileA(name.c_str(),
                          GENERIC_READ | FILE_WRITE_ATTRIBUTES,
                          0,
                          &inheritable,
                          OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL,
                          nullptr);
  if (pipe.read == INVALID_HANDLE_VALUE) {
    CloseHandle(pipe.write);
    throw std::runtime_error("cannot open a message pipe");
  }
  // The pipe's message type governs writes only; a client handle starts out reading bytes, so
  // message reads are asked for separately. PIPE_WAIT is 0, so the handle stays blocking.
  setPipeMode(pipe.read, PIPE_READMODE_MESSAGE);
  return pipe;
}

Pipe makeMailslot() {
  const std::string name = uniqueName(R"(\\.\mailslot\)");
  Pipe mailslot;
  // The first 0 sets no limit on a message's size, the second is the read timeout.
  mailslot.read = CreateMailslotA(name.c_str(), 0, 0, nullptr);
  // Set apart: wine makes no mailslot inheritable by its security attributes.
  if (mailslot.read == INVALID_HANDLE_VALUE ||
      SetHandleInformation(mailslot.read, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == 0) {
    throw std::runtime_error("cannot create an inheritable mailslot");
  }
  // A mailslot's client must share reading, as the server's end already holds the slot open for
  // it.
  mailslot.write =
      CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (mailslot.write == INVALID_HANDLE_VALUE) {
    CloseHandle(mailslot.read);
    throw std::runtime_error("cannot open a mailslot");
  }
  return mailslot;
}

Pipe makeOutboundPipe(DWORD size, bool nonBlocking) {
  const std::string name = uniquePipeName();
  // Goes to the server end alone, since here the child writes; the client end below gets null
  // attributes and stays with the test.
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Pipe pipe;
  // The mode is set here: the server end refuses SetNamedPipeHandleState.
  pipe.write = CreateNamedPipeA(name.c_str(),
                                PIPE_ACCESS_OUTBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                PIPE_TYPE_BYTE | (nonBlocking ? PIPE_NOWAIT : PIPE_WAIT),
                                1,
                                size,
                                size,
                                0,
                                &inheritable);
  if (pipe.write == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create an outbound pipe");
  }
  pipe.read = CreateFileA(
      name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (pipe.read == INVALID_HANDLE_VALUE) {
    CloseHandle(pipe.write);
    throw std::runtime_error("cannot open an outbound pipe");
  }
  return pipe;
}

namespace {

// Takes over `end` and closes it whether or not the duplication works, so a caller must not use or
// close it afterwards. The last argument is 0 because DUPLICATE_SAME_ACCESS would make the system
// ignore `access`.
HANDLE duplicateWithAccess(HANDLE end, DWORD access) {
  HANDLE duplicate = nullptr;
  const BOOL made =
      DuplicateHandle(GetCurrentProcess(), end, GetCurrentProcess(), &duplicate, access, TRUE, 0);
  CloseHandle(end);
  if (made == 0) {
    throw std::runtime_error("cannot duplicate a pipe end");
  }
  return duplicate;
}

}  // namespace

HANDLE writeOnlyDuplicate(HANDLE end) { return duplicateWithAccess(end, GENERIC_WRITE); }

// GENERIC_READ would bring in FILE_READ_ATTRIBUTES as well, and with it the right to query the
// pipe; naming the two rights singly leaves that out.
HANDLE readDataOnlyDuplicate(HANDLE end) {
  return duplicateWithAccess(end, FILE_READ_DATA | SYNCHRONIZE);
}

// No client is opened and ConnectNamedPipe is not called, which is what leaves the pipe without a
// partner.
HANDLE makeListeningPipe() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE server = CreateNamedPipeA(uniquePipeName().c_str(),
                                   PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                   PIPE_TYPE_BYTE | PIPE_WAIT,
                                   1,
                                   0,
                                   0,
                                   0,
                                   &inheritable);
  if (server == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create an inbound pipe");
  }
  return server;
}

// On a blocking pipe, bytes beyond the buffer wait for a reader, so a long text needs a large
// enough pipe or a child already reading.
void writeAndClose(HANDLE end, const std::string& bytes) {
  DWORD written = 0;
  const BOOL wrote =
      WriteFile(end, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  // Closed before the result is checked, so the end is gone even when this throws; for the reader,
  // the close ends the input.
  CloseHandle(end);
  if (wrote == 0 || written != bytes.size()) {
    throw std::runtime_error("cannot write the input");
  }
}

void makeNonBlocking(HANDLE childEnd) {
  DWORD mode = 0;
  if (GetNamedPipeHandleStateA(childEnd, &mode, nullptr, nullptr, nullptr, nullptr, 0) == 0) {
    throw std::runtime_error("cannot read a pipe's mode");
  }
  // Carries the read mode over, since setting the mode replaces both parts: a message-mode end
  // goes from 2 to 3, a byte-mode end from 0 to 1.
  setPipeMode(childEnd, (mode & PIPE_READMODE_MESSAGE) | PIPE_NOWAIT);
}

HANDLE makeTemporaryFile() {
  std::array<char, MAX_PATH> folder{};
  std::array<char, MAX_PATH> path{};
  GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
  // With 0 as its number, the call picks an unused name and creates the file, so the open below
  // must accept an existing one.
  GetTempFileNameA(folder.data(), "sil", 0, path.data());
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // Deletion waits for the last handle, so the file outlives the test's copy while a child still
  // holds an inherited one.
  HANDLE file = CreateFileA(path.data(),
                            GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ,
                            &inheritable,
                            CREATE_ALWAYS,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create a temporary file");
  }
  return file;
}

namespace {

std::string temporaryFolder() {
  std::array<char, MAX_PATH> folder{};
  const DWORD length = GetTempPathA(static_cast<DWORD>(folder.size()), folder.data());
  return {folder.data(), length};
}

}  // namespace

// Fills the file through a plain synchronous handle first, because a write through an overlapped
// one needs an OVERLAPPED structure.
HANDLE makeOverlappedFile(const std::string& contents) {
  std::array<char, MAX_PATH> path{};
  GetTempFileNameA(temporaryFolder().c_str(), "sil", 0, path.data());
  HANDLE writer =
      CreateFileA(path.data(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  const bool wrote =
      writer != INVALID_HANDLE_VALUE &&
      WriteFile(writer, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr) !=
          0 &&
      written == contents.size();
  // Must come before the second open: the writer shares reading only, and that open asks for write
  // and delete access too.
  if (writer != INVALID_HANDLE_VALUE) {
    CloseHandle(writer);
  }
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE file = CreateFileA(path.data(),
                            GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_DELETE,
                            &inheritable,
                            OPEN_EXISTING,
                            FILE_FLAG_OVERLAPPED | FILE_FLAG_DELETE_ON_CLOSE,
                            nullptr);
  if (!wrote || file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot make an overlapped file");
  }
  return file;
}

HANDLE openTemporaryFolder() {
  SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  // CreateFile opens a directory only with FILE_FLAG_BACKUP_SEMANTICS.
  HANDLE folder = CreateFileA(temporaryFolder().c_str(),
                              GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              &inheritable,
                              OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr);
  if (folder == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot open the temporary folder");
  }
  return folder;
}

// The process and thread handles in the result are the caller's to close.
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
  // The program is found from the command line, as no application name is passed; the quotes keep
  // a path with spaces in one piece.
  std::string commandLine = "\"" + silniaProgramPath() + "\"";
  PROCESS_INFORMATION process{};
  // Wine now and then fails to create a process while many start at once; a
  // program that cannot start at all still fails every attempt.
  constexpr int attempts = 3;
  constexpr DWORD pauseMilliseconds = 200;
  for (int attempt = 1; attempt <= attempts; ++attempt) {
    // TRUE passes on every inheritable handle of the test process, not just the three named in
    // `startup`, which is why the parent's ends are kept uninheritable.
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
    // Follows each failed attempt, the last included, so giving up takes at least 3 * 200 = 600
    // ms.
    Sleep(pauseMilliseconds);
  }
  throw std::runtime_error("cannot start silnia.exe, error " + std::to_string(GetLastError()));
}
