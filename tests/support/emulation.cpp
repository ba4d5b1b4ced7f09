/*
 * Derives both predicates from one emulator name, fixed at compile time.
 */
#include "emulation.h"

#include <cstdlib>

std::string testEmulator() {
#ifdef SILNIA_TEST_EMULATOR
  return SILNIA_TEST_EMULATOR;
#else
  return "";
#endif
}

bool nativeRunUnderCi() {
  const char* ci = std::getenv("CI");
  // An unset CI is null, which std::string must not be given.
  return testEmulator().empty() && ci != nullptr && std::string(ci) == "true";
}

bool systemCallsAreTheEmulators() { return !testEmulator().empty(); }
