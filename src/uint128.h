// An exact unsigned 128-bit integer in portable C++: enough for 33!, which
// needs 123 bits, without compiler extensions.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>
#include <string>

class Uint128 {
 public:
  explicit Uint128(std::uint32_t value = 0);

  // Arithmetic is modulo 2^128, as for the built-in unsigned types.
  Uint128& operator*=(std::uint32_t factor);

  [[nodiscard]] std::string toDecimal() const;

 private:
  // Least significant limb first.
  std::array<std::uint32_t, 4> limbs{};
};

std::ostream& operator<<(std::ostream& output, const Uint128& value);
