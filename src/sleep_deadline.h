// Where the POSIX sleep ends: a moment on the monotonic clock, in the form
// clock_nanosleep takes, with fewer nanoseconds than a second.
#pragma once

#include <ctime>

// `moment`, whose nanoseconds are below a second, and `milliseconds` on.
timespec momentAfter(timespec moment, unsigned milliseconds);
