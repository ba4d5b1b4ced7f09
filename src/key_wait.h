// The key wait on a console: one key, shown nowhere. On a POSIX terminal
// (key_wait-posix.cpp) without echo, and the terminal given back as it was
// on every path, job control and signals included; on a Windows console
// (key_wait-win32.cpp) through PAUSE.
#pragma once

// Nothing of the key has been read yet: on a terminal the line is read a
// byte at a time, through its line feed and no further.
void waitForTerminalKey();

// From the start of the run on, notes each continue: a run put in the
// background by bg before its wait begins must stop there by SIGTTIN as a
// background reader does.
void noteContinuesFromNowOn();
