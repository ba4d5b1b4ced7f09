// Uint128 holds every factorial up to 33! exactly and prints it in decimal.
#include "uint128.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Known values, not computed by the code under test.
const std::vector<std::string> knownFactorials = {
    "1",
    "1",
    "2",
    "6",
    "24",
    "120",
    "720",
    "5040",
    "40320",
    "362880",
    "3628800",
    "39916800",
    "479001600",
    "6227020800",
    "87178291200",
    "1307674368000",
    "20922789888000",
    "355687428096000",
    "6402373705728000",
    "121645100408832000",
    "2432902008176640000",
    "51090942171709440000",
    "1124000727777607680000",
    "25852016738884976640000",
    "620448401733239439360000",
    "15511210043330985984000000",
    "403291461126605635584000000",
    "10888869450418352160768000000",
    "304888344611713860501504000000",
    "8841761993739701954543616000000",
    "265252859812191058636308480000000",
    "8222838654177922817725562880000000",
    "263130836933693530167218012160000000",
    "8683317618811886495518194401280000000",
};

TEST(Uint128, HoldsEveryFactorialFromZeroToThirtyThreeExactly) {
  Uint128 product{1};
  for (std::uint32_t n = 0; n < knownFactorials.size(); ++n) {
    if (n > 0) {
      product *= n;
    }
    EXPECT_EQ(product.toDecimal(), knownFactorials[n]) << n << "!";
  }
}

struct DecimalCase {
  const char* name;
  std::uint32_t start;
  std::vector<std::uint32_t> factors;
  std::string decimal;
};

void PrintTo(const DecimalCase& testCase, std::ostream* output) { *output << testCase.name; }

class Uint128Decimal : public testing::TestWithParam<DecimalCase> {};

TEST_P(Uint128Decimal, PrintsPlainDecimalWithoutLeadingZeros) {
  Uint128 value{GetParam().start};
  for (const auto factor : GetParam().factors) {
    value *= factor;
  }
  EXPECT_EQ(value.toDecimal(), GetParam().decimal);
  std::ostringstream streamed;
  streamed << value;
  EXPECT_EQ(streamed.str(), GetParam().decimal);
}

INSTANTIATE_TEST_SUITE_P(
    Values,
    Uint128Decimal,
    testing::Values(
        DecimalCase{"Zero", 0, {}, "0"},
        DecimalCase{"OneDigit", 7, {}, "7"},
        DecimalCase{"TenDigits", 1000000000, {}, "1000000000"},
        DecimalCase{"CarryIntoSecondLimb", 4294967295U, {4294967295U}, "18446744065119617025"},
        DecimalCase{"TwoToThe64", 1, {65536, 65536, 65536, 65536}, "18446744073709551616"},
        DecimalCase{"InnerZeroChunks",
                    1000000000,
                    {1000000000, 1000000000},
                    "1000000000000000000000000000"},
        DecimalCase{"TopBit",
                    2,
                    {65536, 65536, 65536, 65536, 65536, 65536, 65536, 16384},
                    "170141183460469231731687303715884105728"},
        DecimalCase{"TwoToThe128WrapsToZero",
                    1,
                    {65536, 65536, 65536, 65536, 65536, 65536, 65536, 65536},
                    "0"}),
    [](const testing::TestParamInfo<DecimalCase>& info) { return std::string(info.param.name); });

}  // namespace
