// Preloaded into the program by a terminal test: every change of standard
// input's settings that turns echo off, as key mode does, fails with EIO,
// as on a terminal that refuses it; other changes go through.
#include <dlfcn.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

namespace {

using SettingsChange = int (*)(int, int, const termios*);

}  // namespace

// The parameters keep names of their own: glibc's are reserved ones.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int tcsetattr(int descriptor, int when, const termios* settings) {
  static const auto change = reinterpret_cast<SettingsChange>(dlsym(RTLD_NEXT, "tcsetattr"));
  if (descriptor == STDIN_FILENO && (settings->c_lflag & ECHO) == 0) {
    errno = EIO;
    return -1;
  }
  return change(descriptor, when, settings);
}
