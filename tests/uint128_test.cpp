// Uint128 holds every factorial up to 33! exactly and prints it in decimal.
#include "uint128.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "known_factorials.h"
#include "named_case.h"

namespace {

// One running product is carried through the whole table, so row n is checked after n
// multiplications; a wrong step also spoils the rows after it, and the first "n!" reported is the
// place to look.
TEST(Uint128, HoldsEveryFactorialFromZeroToThirtyThreeExactly) {
  Uint128 product{1};
  for (std::uint32_t n = 0; n < std::size(knownFactorials); ++n) {
    // Multiplying by 0 would leave the product at zero for good, so 0! is checked as the starting
    // 1.
    if (n > 0) {
      product *= n;
    }
    EXPECT_EQ(product.toDecimal(), knownFactorials[n]) << n << "!";
  }
}

// The value under test is start times each factor in turn, as a value beyond 32 bits does not fit
// in start.
struct DecimalCase : NamedCase<DecimalCase> {
  std::uint32_t start;
  std::vector<std::uint32_t> factors;
  std::string decimal;
};

class Uint128Decimal : public testing::TestWithParam<DecimalCase> {};

TEST_P(Uint128Decimal, PrintsPlainDecimalWithoutLeadingZeros) {
  Uint128 value{GetParam().start};
  for (const auto factor : GetParam().factors) {
    value *= factor;
  }
  EXPECT_EQ(value.toDecimal(), GetParam().decimal);
  // The stream operator must give the same text as toDecimal().
  std::ostringstream streamed;
  streamed << value;
  EXPECT_EQ(streamed.str(), GetParam().decimal);
}

// TopBit is 2 * 2^112 * 2^14 = 2^127; eight factors of 2^16 make 2^128, one past the largest
// value, which wraps to 0.
INSTANTIATE_TEST_SUITE_P(
    Values,
    Uint128Decimal,
    testing::Values(
        DecimalCase{{"Zero"}, 0, {}, "0"},
        DecimalCase{{"OneDigit"}, 7, {}, "7"},
        DecimalCase{{"TenDigits"}, 1000000000, {}, "1000000000"},
        DecimalCase{{"CarryIntoSecondLimb"}, 4294967295U, {4294967295U}, "18446744065119617025"},
        DecimalCase{{"TwoToThe64"}, 1, {65536, 65536, 65536, 65536}, "18446744073709551616"},
        DecimalCase{{"InnerZeroChunks"},
                    1000000000,
                    {1000000000, 1000000000},
                    "1000000000000000000000000000"},
        DecimalCase{{"TopBit"},
                    2,
                    {65536, 65536, 65536, 65536, 65536, 65536, 65536, 16384},
                    "170141183460469231731687303715884105728"},
        DecimalCase{{"TwoToThe128WrapsToZero"},
                    1,
                    {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536},
                    "0"}),
    caseName);

}  // namespace
