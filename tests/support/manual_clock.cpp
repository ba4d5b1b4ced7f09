// Preloaded into the program by the rows of a key's tail on a terminal:
// the monotonic clock stands still at the nanoseconds that the file named
// by SILNIA_CLOCK_FILE holds, as a decimal number, read afresh at each
// look; a row moves the clock to the nanosecond by replacing the file.
// Every other clock is the system's own. A file that cannot be read ends
// the program, so that the row fails plainly.
// The C++ library reads the clock with the system's native clock_gettime,
// also where the build asks for 64-bit times on a 32-bit system; this
// library stands in for that one.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <ctime>

namespace {

constexpr long long nanosecondsPerSecond = 1000000000;

long long standingTime() {
  const char* name = std::getenv("SILNIA_CLOCK_FILE");
  const int file = name != nullptr ? open(name, O_RDONLY | O_CLOEXEC) : -1;
  if (file == -1) {
    std::abort();
  }
  std::array<char, 32> text{};
  const ssize_t count = read(file, text.data(), text.size() - 1);
  close(file);
  if (count <= 0) {
    std::abort();
  }
  return std::strtoll(text.data(), nullptr, 10);
}

}  // namespace

// The system's declarations name the parameters with reserved names.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  if (clock != CLOCK_MONOTONIC) {
    return static_cast<int>(syscall(SYS_clock_gettime, clock, time));
  }
  const long long now = standingTime();
  time->tv_sec = static_cast<time_t>(now / nanosecondsPerSecond);
  time->tv_nsec = static_cast<long>(now % nanosecondsPerSecond);
  return 0;
}
