// Starting silnia.exe from a Windows test program: the program lies next to
// the test program, and its standard handles are given.
#pragma once

#include <windows.h>

#include <string>

std::string silniaExePath();

// The three handles must be inheritable. Throws when silnia.exe cannot start.
PROCESS_INFORMATION startSilniaExe(HANDLE input,
                                   HANDLE output,
                                   HANDLE error,
                                   const std::string& workingDirectory = "");
