// Where the tests run: natively, or under a user-mode emulator of another
// processor (qemu-user), as the build says. Under qemu-user, strace sees
// qemu's own host system calls rather than the program's, and a few guest
// signals have no host signal to carry them.
#pragma once

#include <string>

// The emulator that runs the tests, such as "qemu-aarch64"; empty where
// they run natively.
std::string testEmulator();

// A native run under CI=true: there every row must run, and none may skip
// for want of something in the system.
bool nativeRunUnderCi();
