// Preloaded into the program by a terminal test: once standard input has
// given bytes while echo is off, as it gives the key wait its key, every
// later look at its settings fails with EIO, as on a terminal that fails
// just as the run gives the settings back.
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace {

using ReadCall = ssize_t (*)(int, void*, std::size_t);
using SettingsLook = int (*)(int, termios*);

// The system's own calls, the ones this library stands in front of.
template <typename Call>
Call systemCall(const char* name) {
  return reinterpret_cast<Call>(dlsym(RTLD_NEXT, name));
}

// The program reads and looks from one thread only.
bool keyTaken = false;

bool echoIsOff() {
  static const auto look = systemCall<SettingsLook>("tcgetattr");
  termios now{};
  return look(STDIN_FILENO, &now) == 0 && (now.c_lflag & ECHO) == 0;
}

}  // namespace

// The parameters keep names of their own: glibc's are reserved ones.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int descriptor, void* bytes, std::size_t size) {
  static const auto systemRead = systemCall<ReadCall>("read");
  const ssize_t count = systemRead(descriptor, bytes, size);
  if (descriptor == STDIN_FILENO && count > 0 && !keyTaken) {
    keyTaken = echoIsOff();
  }
  return count;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int tcgetattr(int descriptor, termios* settings) {
  static const auto look = systemCall<SettingsLook>("tcgetattr");
  if (keyTaken && descriptor == STDIN_FILENO) {
    errno = EIO;
    return -1;
  }
  return look(descriptor, settings);
}
