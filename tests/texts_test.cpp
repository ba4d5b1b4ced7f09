// Each text is stored in the exact bytes the console must receive.
#include "texts.h"

#include <gtest/gtest.h>

#include <string>

#include "expected_output.h"
#include "named_case.h"

namespace {

struct TextCase : NamedCase<TextCase> {
  std::string actual;
  std::string bytes;
};

class TextBytes : public testing::TestWithParam<TextCase> {};

TEST_P(TextBytes, MatchesTheBytesShownToTheUser) { EXPECT_EQ(GetParam().actual, GetParam().bytes); }

// The pieces that the program writes around a number are checked together
// with that number, as the user sees them.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    TextBytes,
    testing::Values(
        TextCase{{"title"}, texts::title, expected::title()},
        TextCase{{"prompt"}, texts::prompt, expected::prompt()},
        // A hex escape that swallowed the D of the label B\x9D\xA4D would
        // show in this row and in the invalid-input row.
        TextCase{{"rangeError"},
                 std::string(texts::rangeErrorHead) + "33" + texts::rangeErrorTail + "\n",
                 expected::rangeError()},
        TextCase{{"resultLine"},
                 std::string(texts::resultLineHead) + "5" + texts::resultLineMiddle + "120" +
                     texts::resultLineTail,
                 expected::resultLine("5", "120")},
        TextCase{
            {"closingNotice"}, std::string(texts::closingNotice) + "\n", expected::closingNotice()},
        TextCase{{"invalidInputError"},
                 std::string(texts::invalidInputError) + "\n",
                 expected::invalidInputError()},
        TextCase{{"lostOutputLine"},
                 std::string(texts::lostOutputError) + texts::outputClosed + "\n",
                 expected::lostOutputLine("standardowe wyjście jest zamknięte")}),
    caseName);

}  // namespace
