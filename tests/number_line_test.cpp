// One line is read through its line feed and only what the conversion needs
// is kept, whatever the line's length and wherever the stream buffer's
// blocks end.
#include "number_line.h"

#include <gtest/gtest.h>

#include <istream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>

#include "trickle_buffer.h"

namespace {

struct LineCase {
  const char* name;
  std::string input;
  std::string kept;
  std::string rest;  // what is left after the line
};

void PrintTo(const LineCase& testCase, std::ostream* output) { *output << testCase.name; }

std::string restOf(std::istream& input) {
  input.clear();
  return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

class NumberLine : public testing::TestWithParam<LineCase> {};

void expectLine(std::istream& input, const LineCase& testCase) {
  EXPECT_EQ(readNumberLine(input), testCase.kept);
  EXPECT_EQ(restOf(input), testCase.rest);
}

TEST_P(NumberLine, KeepsWhatTheConversionNeedsAndLeavesTheNextLine) {
  std::istringstream whole{GetParam().input};
  expectLine(whole, GetParam());
}

TEST_P(NumberLine, ReadsTheSameWhereverTheInputBlocksEnd) {
  atEveryRefillSize(GetParam().input, [](std::istream& input, std::size_t bytes) {
    SCOPED_TRACE("bytes per refill: " + std::to_string(bytes));
    expectLine(input, GetParam());
  });
}

// Longer than the block the reader takes at a time.
const std::string longRun(200000, '0');

INSTANTIATE_TEST_SUITE_P(
    Lines,
    NumberLine,
    testing::Values(
        LineCase{"Plain", "5\nq", "5", "q"},
        LineCase{"WhiteSpaceAndSign", " \t\v\f\r-42x\n", "-42", ""},
        LineCase{"LeadingZerosCollapse", "0007\n", "7", ""},
        LineCase{"ZerosAlone", "000\n", "0", ""},
        LineCase{"SignedZero", "-00\n", "-0", ""},
        LineCase{"ElevenSignificantDigitsKept", "+00012345678901234\nq", "+12345678901", "q"},
        LineCase{"SignThenBlank", "- 4\n", "-", ""},
        LineCase{"TwoSigns", "+-4\n", "+", ""},
        LineCase{"LettersFirst", "abc\n5\n", "", "5\n"},
        LineCase{"EmptyLine", "\n5", "", "5"},
        LineCase{"EndOfInputAtOnce", "", "", ""},
        LineCase{"NoLineFeed", "33", "33", ""},
        LineCase{"NulByteEndsTheNumber", std::string("5\0007\nq", 5), "5", "q"},
        LineCase{"LongRunOfZerosThenSeven", longRun + "7\nq", "7", "q"},
        LineCase{"LongRunOfDigits", "1" + longRun + "\nq", "10000000000", "q"},
        LineCase{"LongWhiteSpaceThenNumber", std::string(200000, ' ') + "12\nq", "12", "q"},
        LineCase{"LongTailAfterNumber", "9" + std::string(200000, 'x') + "\nq", "9", "q"},
        LineCase{"LongLineWithoutLineFeed", longRun + "3", "3", ""},
        LineCase{"LongRunOfZerosAlone", longRun + "\nq", "0", "q"},
        // The reader takes 16383 bytes at a time: the sign ends its first piece.
        LineCase{"SignAtTheEndOfAPiece", std::string(16382, ' ') + "-5\nq", "-5", "q"}),
    [](const testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

}  // namespace
