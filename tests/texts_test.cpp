// Each text is stored in the exact bytes the console must receive.
#include "texts.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "expected_output.h"

namespace {

TEST(Texts, ErrorLabelIsCodePage852Bytes) {
  // B, Ł, Ą, D, colon: a hex escape swallowing the D would show here.
  const std::string label{'\x42', '\x9D', '\xA4', '\x44', '\x3A'};
  EXPECT_NE(std::string(texts::rangeErrorHead).find(label), std::string::npos);
  EXPECT_NE(std::string(texts::invalidInputError).find(label), std::string::npos);
}

struct TextCase {
  const char* name;
  std::string actual;
  std::string bytes;
};

void PrintTo(const TextCase& testCase, std::ostream* output) { *output << testCase.name; }

class TextBytes : public testing::TestWithParam<TextCase> {};

TEST_P(TextBytes, MatchesTheBytesShownToTheUser) { EXPECT_EQ(GetParam().actual, GetParam().bytes); }

// The pieces that the program writes around a number are checked together
// with that number, as the user sees them.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    TextBytes,
    testing::Values(
        TextCase{"title", texts::title, expected::title()},
        TextCase{"prompt", texts::prompt, expected::prompt()},
        TextCase{"rangeError",
                 std::string(texts::rangeErrorHead) + "33" + texts::rangeErrorTail + "\n",
                 expected::rangeError()},
        TextCase{"resultLine",
                 std::string(texts::resultLineHead) + "5" + texts::resultLineMiddle + "120" +
                     texts::resultLineTail,
                 expected::resultLine("5", "120")},
        TextCase{
            "closingNotice", std::string(texts::closingNotice) + "\n", expected::closingNotice()},
        TextCase{"invalidInputError",
                 std::string(texts::invalidInputError) + "\n",
                 expected::invalidInputError()}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

}  // namespace
