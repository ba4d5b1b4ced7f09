#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform.h"

// The letters become UTF-8 on the way instead (showsUtf8).
void prepareConsole() {}

bool showsUtf8(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

void SystemPlatform::sleepMilliseconds(unsigned milliseconds) {
  timespec remaining{static_cast<std::time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
}
