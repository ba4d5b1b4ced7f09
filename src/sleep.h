// The sleep of the dialogue, one implementation per platform
// (sleep-posix.cpp, sleep-win32.cpp).
#pragma once

// Sleeps for `milliseconds`.
void sleepFor(unsigned milliseconds);
