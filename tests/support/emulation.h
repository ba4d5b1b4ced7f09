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

// Where a row looks at the program's system calls in /proc or holds them
// with strace: under an emulator its own host calls stand in their place.
bool systemCallsAreTheEmulators();
inline constexpr char emulatorsSystemCalls[] =
    "under an emulator, /proc and strace see its own host system calls";
