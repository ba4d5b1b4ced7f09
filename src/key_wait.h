// The key wait on a POSIX terminal: one key, without echo, and the terminal
// given back as it was on every path, job control and signals included.
#pragma once

void waitForTerminalKey();
