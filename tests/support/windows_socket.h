// Windows only: a socket as a standard handle of silnia.exe.
#pragma once

#include <windows.h>

// A connected TCP socket on the loopback, inheritable and usable with
// ReadFile and WriteFile, whose peer has already reset the connection
// (closed with a linger time of 0): the next write to it fails at once.
HANDLE makeResetSocket();
