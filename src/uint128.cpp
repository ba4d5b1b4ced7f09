/*
 * Multiplies and prints a number held as four 32-bit limbs, working in 64 bits so that no carry
 * between limbs is lost. Printing divides a copy by 10^9 until nothing is left, collects the
 * digits last first, and reverses them.
 */
#include "uint128.h"

#include <algorithm>
#include <ostream>

namespace {

constexpr std::uint64_t limbBase = std::uint64_t{1} << 32;
constexpr std::uint32_t decimalChunk = 1000000000;  // nine digits at a time
constexpr int digitsPerChunk = 9;

bool isZero(const std::array<std::uint32_t, 4>& limbs) {
  return std::all_of(limbs.begin(), limbs.end(), [](std::uint32_t limb) { return limb == 0; });
}

// Divides in place and returns the remainder.
std::uint32_t divideBy(std::array<std::uint32_t, 4>& limbs, std::uint32_t divisor) {
  std::uint64_t remainder = 0;
  for (auto limb = limbs.rbegin(); limb != limbs.rend(); ++limb) {
    // The remainder is below the divisor, so the dividend fits 64 bits and its quotient fits one
    // limb.
    const std::uint64_t dividend = remainder * limbBase + *limb;
    *limb = static_cast<std::uint32_t>(dividend / divisor);
    remainder = dividend % divisor;
  }
  return static_cast<std::uint32_t>(remainder);
}

}  // namespace

Uint128::Uint128(std::uint32_t value) : limbs{value, 0, 0, 0} {}

Uint128& Uint128::operator*=(std::uint32_t factor) {
  std::uint64_t carry = 0;
  // The carry left after the top limb is dropped, which gives the modulo.
  for (auto& limb : limbs) {
    const std::uint64_t product = std::uint64_t{limb} * factor + carry;
    limb = static_cast<std::uint32_t>(product % limbBase);
    carry = product / limbBase;
  }
  return *this;
}

std::string Uint128::toDecimal() const {
  std::array<std::uint32_t, 4> rest = limbs;
  std::string digits;
  do {
    std::uint32_t chunk = divideBy(rest, decimalChunk);
    const bool lastChunk = isZero(rest);
    // Only the last chunk drops its leading zeros: 1000000005 gives 5 and eight zeros, then 1.
    for (int i = 0; i < digitsPerChunk && (chunk != 0 || !lastChunk); ++i) {
      digits.push_back(static_cast<char>('0' + chunk % 10));
      chunk /= 10;
    }
  } while (!isZero(rest));
  if (digits.empty()) {
    digits = "0";
  }
  std::reverse(digits.begin(), digits.end());
  return digits;
}

std::ostream& operator<<(std::ostream& output, const Uint128& value) {
  return output << value.toDecimal();
}
