// Each of the 128 bytes of code page 852's upper half becomes on a terminal
// what the system's own CP852 table makes of it. A system whose iconv has
// no CP852, such as a cross libc without its gconv modules under qemu-user,
// has no table to compare with.
#include <iconv.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <sstream>
#include <string>

#include "cp852_terminal.h"
#include "emulation.h"

namespace {

std::string systemUtf8Form(char byte) {
  const iconv_t conversion = iconv_open("UTF-8", "CP852");
  // iconv_open fails with (iconv_t)-1.
  if (reinterpret_cast<std::intptr_t>(conversion) == -1) {
    return "(no CP852 in iconv)";
  }
  std::array<char, 8> converted{};
  char* in = &byte;
  std::size_t inLeft = 1;
  char* out = converted.data();
  std::size_t outLeft = converted.size();
  const std::size_t result = iconv(conversion, &in, &inLeft, &out, &outLeft);
  iconv_close(conversion);
  if (result == static_cast<std::size_t>(-1)) {
    return "(iconv failed)";
  }
  return {converted.data(), converted.size() - outLeft};
}

// Why the system cannot convert from CP852, or empty where it can.
std::string missingCp852() {
  const iconv_t conversion = iconv_open("UTF-8", "CP852");
  if (reinterpret_cast<std::intptr_t>(conversion) == -1) {
    const int openError = errno;
    return std::string("this system's iconv has no CP852: iconv_open fails with ") +
           std::strerror(openError);
  }
  iconv_close(conversion);
  return "";
}

std::string shownForm(char byte) {
  std::stringbuf terminal;
  Cp852ToUtf8Buffer translating{terminal};
  std::ostream output{&translating};
  output.put(byte) << std::flush;
  return terminal.str();
}

TEST(Cp852ToUtf8UpperHalf, MatchesTheSystemsTableForEveryByte) {
  const std::string missing = missingCp852();
  if (!missing.empty() && !nativeRunUnderCi()) {
    GTEST_SKIP() << missing;
  }
  ASSERT_EQ(missing, "");
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    SCOPED_TRACE("byte " + std::to_string(byte));
    EXPECT_EQ(shownForm(static_cast<char>(byte)), systemUtf8Form(static_cast<char>(byte)));
  }
}

}  // namespace
