#include "sleep.h"

#include <cerrno>
#include <chrono>
#include <ctime>
#include <thread>

#include "sleep_deadline.h"

namespace {

constexpr long nanosecondsPerSecond = 1000000000L;
constexpr long nanosecondsPerMillisecond = 1000000L;

}  // namespace

timespec momentAfter(timespec moment, unsigned milliseconds) {
  moment.tv_sec += static_cast<time_t>(milliseconds / 1000);
  moment.tv_nsec += static_cast<long>(milliseconds % 1000) * nanosecondsPerMillisecond;
  if (moment.tv_nsec >= nanosecondsPerSecond) {
    moment.tv_sec += 1;
    moment.tv_nsec -= nanosecondsPerSecond;
  }
  return moment;
}

// To a deadline on the monotonic clock, so that no signal and no change of
// the system's time shortens or lengthens the sleep: after an interruption
// it goes on to the same deadline. Where no monotonic clock can be read, a
// relative sleep does, as best it can.
void sleepFor(unsigned milliseconds) {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    return;
  }
  const timespec deadline = momentAfter(now, milliseconds);
  // Any other error means that no such sleep can be had: the run ends then.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}
