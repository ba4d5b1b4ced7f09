/*
 * Suspends the calling thread through the Windows API.
 */
#include "sleep.h"

#include <windows.h>

// The largest unsigned value is INFINITE, which never returns.
void sleepFor(unsigned milliseconds) { Sleep(milliseconds); }
