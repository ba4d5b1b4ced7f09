#include "sleep.h"

#include <chrono>
#include <thread>

// At least that long, also where a signal interrupts the sleep.
void sleepFor(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
