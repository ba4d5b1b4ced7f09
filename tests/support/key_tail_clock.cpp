// Preloaded into the program by the rows of a piped key's tail. The first
// wait with a time limit, which only the wait for the key's tail has, waits
// without one until its bytes are there, and then ends as a signal ends it
// (EINTR), with the monotonic clock moved on to SILNIA_TAIL_LEFT_MICROSECONDS
// before the end of that limit, or after it where the number is negative.
// Every other call is the system's own.
// The C++ library reads the clock with the system's native clock_gettime,
// also where the build asks for 64-bit times on a 32-bit system; this
// library stands in for that one.
#undef _FILE_OFFSET_BITS
#undef _TIME_BITS
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace {

constexpr long long nanosecondsPerSecond = 1000000000;
constexpr long long nanosecondsPerMillisecond = 1000000;

long long clockMovedBy = 0;
bool waitInterrupted = false;

long long asNanoseconds(const timespec& time) {
  return time.tv_sec * nanosecondsPerSecond + time.tv_nsec;
}

long long monotonicNow() {
  timespec now{};
  syscall(SYS_clock_gettime, CLOCK_MONOTONIC, &now);
  return asNanoseconds(now);
}

}  // namespace

// The system's declarations name the parameters with reserved names.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int clock_gettime(clockid_t clock, timespec* time) {
  const auto result = static_cast<int>(syscall(SYS_clock_gettime, clock, time));
  if (result == 0 && clock == CLOCK_MONOTONIC) {
    const long long moved = asNanoseconds(*time) + clockMovedBy;
    time->tv_sec = static_cast<time_t>(moved / nanosecondsPerSecond);
    time->tv_nsec = static_cast<long>(moved % nanosecondsPerSecond);
  }
  return result;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int poll(pollfd* descriptors, nfds_t count, int timeout) {
  if (waitInterrupted || timeout <= 0) {
    const timespec limit{timeout / 1000,
                         static_cast<long>(timeout % 1000 * nanosecondsPerMillisecond)};
    return ppoll(descriptors, count, timeout < 0 ? nullptr : &limit, nullptr);
  }
  waitInterrupted = true;
  const long long start = monotonicNow();
  ppoll(descriptors, count, nullptr, nullptr);
  const char* left = std::getenv("SILNIA_TAIL_LEFT_MICROSECONDS");
  const long long leftNanoseconds = left != nullptr ? std::strtoll(left, nullptr, 10) * 1000 : 0;
  clockMovedBy = timeout * nanosecondsPerMillisecond - leftNanoseconds - (monotonicNow() - start);
  errno = EINTR;
  return -1;
}
