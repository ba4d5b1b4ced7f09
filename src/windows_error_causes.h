// Windows only: the cause that the program names for the Windows error of a
// failed read or write of a standard handle.
#pragma once

// An errno value, or one of stream_causes.h; an error without a cause of
// its own keeps its number (windowsErrorCause).
int causeOfWindowsError(unsigned long systemError);
