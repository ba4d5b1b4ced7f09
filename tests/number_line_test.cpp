// One line is read through its line feed and only what the conversion needs
// is kept, whatever the line's length and wherever the stream buffer's
// blocks end.
#include "number_line.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <istream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "named_case.h"
#include "trickle_buffer.h"

namespace {

struct LineCase : NamedCase<LineCase> {
  std::string input;
  std::string kept;
  std::string rest;  // what is left after the line
};

std::string restOf(std::istream& input) {
  input.clear();
  return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

class NumberLine : public testing::TestWithParam<LineCase> {};

void expectLine(std::istream& input, const LineCase& testCase, std::size_t pieceSize) {
  EXPECT_EQ(readNumberLine(input, pieceSize), testCase.kept);
  EXPECT_EQ(restOf(input), testCase.rest);
}

// The smallest pieces make every row cross the reader's own boundaries; a
// size above the default is taken as the default.
TEST_P(NumberLine, KeepsWhatTheConversionNeedsAtEveryPieceSize) {
  std::vector<std::size_t> pieceSizes{defaultPieceSize, 4 * defaultPieceSize};
  for (std::size_t size = smallestPieceSize; size <= 9; ++size) {
    pieceSizes.push_back(size);
  }
  for (const std::size_t pieceSize : pieceSizes) {
    SCOPED_TRACE("piece size: " + std::to_string(pieceSize));
    std::istringstream whole{GetParam().input};
    expectLine(whole, GetParam(), pieceSize);
  }
}

TEST_P(NumberLine, ReadsTheSameWhereverTheInputBlocksEnd) {
  atEveryRefillSize(GetParam().input, [](std::istream& input, std::size_t bytes) {
    SCOPED_TRACE("bytes per refill: " + std::to_string(bytes));
    expectLine(input, GetParam(), defaultPieceSize);
  });
}

// Longer than the piece the reader takes at a time.
const std::string longRun(200000, '0');
// White space and zeros that the reader skips a few words at a time, and a
// stray byte amid them, in each of the four words of the second step: a
// number follows, which a scan that missed the stray byte would read.
const std::string mixedWhiteSpace = [] {
  std::string text;
  for (int repeat = 0; repeat < 2000; ++repeat) {
    text += " \t\v\f\r\t \r";
  }
  return text;
}();
const std::string afterStray = std::string(40, ' ') + "5\nq";
const std::string zerosAfterStray = std::string(40, '0') + "5\nq";
// What one piece of the default size holds.
constexpr std::size_t pieceBytes = defaultPieceSize - 1;

INSTANTIATE_TEST_SUITE_P(
    Lines,
    NumberLine,
    testing::Values(
        LineCase{{"Plain"}, "5\nq", "5", "q"},
        LineCase{{"WhiteSpaceAndSign"}, " \t\v\f\r-42x\n", "-42", ""},
        LineCase{{"LeadingZerosCollapse"}, "0007\n", "7", ""},
        LineCase{{"ZerosAlone"}, "000\n", "0", ""},
        LineCase{{"SignedZero"}, "-00\n", "-0", ""},
        LineCase{{"ZerosThenALetter"}, "00x\nq", "0", "q"},
        LineCase{{"ElevenSignificantDigitsKept"}, "+00012345678901234\nq", "+12345678901", "q"},
        LineCase{{"SignThenBlank"}, "- 4\n", "-", ""},
        LineCase{{"TwoSigns"}, "+-4\n", "+", ""},
        LineCase{{"LettersFirst"}, "abc\n5\n", "", "5\n"},
        LineCase{{"EmptyLine"}, "\n5", "", "5"},
        LineCase{{"EndOfInputAtOnce"}, "", "", ""},
        LineCase{{"NoLineFeed"}, "33", "33", ""},
        LineCase{{"NulByteEndsTheNumber"}, std::string("5\0007\nq", 5), "5", "q"},
        LineCase{{"LongRunOfZerosThenSeven"}, longRun + "7\nq", "7", "q"},
        LineCase{{"LongRunOfDigits"}, "1" + longRun + "\nq", "10000000000", "q"},
        LineCase{{"LongWhiteSpaceThenNumber"}, std::string(200000, ' ') + "12\nq", "12", "q"},
        LineCase{{"LongMixedWhiteSpaceThenNumber"}, mixedWhiteSpace + "-12\nq", "-12", "q"},
        LineCase{{"BackspaceAmidWhiteSpace"},
                 mixedWhiteSpace.substr(0, 37) + "\b" + afterStray,
                 "",
                 "q"},
        LineCase{{"ShiftOutAmidWhiteSpace"},
                 mixedWhiteSpace.substr(0, 45) + "\x0e" + afterStray,
                 "",
                 "q"},
        LineCase{{"HighByteAmidWhiteSpace"},
                 mixedWhiteSpace.substr(0, 61) + "\xa0" + afterStray,
                 "",
                 "q"},
        LineCase{{"HighZeroAmidZeros"}, std::string(53, '0') + "\xb0" + zerosAfterStray, "0", "q"},
        LineCase{{"LongTailAfterNumber"}, "9" + std::string(200000, 'x') + "\nq", "9", "q"},
        LineCase{{"LongLineWithoutLineFeed"}, longRun + "3", "3", ""},
        LineCase{{"LongRunOfZerosAlone"}, longRun + "\nq", "0", "q"},
        LineCase{{"SignAtTheEndOfAPiece"}, std::string(pieceBytes - 1, ' ') + "-5\nq", "-5", "q"},
        LineCase{
            {"LineFillsOnePieceThenLineFeed"}, std::string(pieceBytes - 1, ' ') + "7\nq", "7", "q"},
        LineCase{{"LineOneByteLongerThanAPiece"}, std::string(pieceBytes, ' ') + "7\nq", "7", "q"},
        // The zeros' last step ends exactly where a piece ends.
        LineCase{{"BlanksSignThenLongRunOfZeros"},
                 std::string(30, ' ') + "+" + std::string(20000, '0') + "5\nq",
                 "+5",
                 "q"},
        // A sign, then zeros up to the piece's last byte and the line feed:
        // the zeros' last step would end one byte past the piece.
        LineCase{{"SignThenZerosFillOnePieceThenLineFeed"},
                 "+" + std::string(pieceBytes - 1, '0') + "\nq",
                 "+0",
                 "q"}),
    caseName);

// The skip's cost: how many words and bytes it tests, with a test of its
// own that counts its calls and marks every byte but a blank, one by one.
int testsMade = 0;

byteRun::Word notBlankCounted(byteRun::Word word) {
  ++testsMade;
  byteRun::Word marks = 0;
  for (unsigned shift = 0; shift < 64; shift += 8) {
    if ((word >> shift & 0xFFU) != ' ') {
      marks |= byteRun::Word{0x80} << shift;
    }
  }
  return marks;
}

constexpr std::size_t wordsPerStep = 4;
constexpr std::size_t bytesPerStep = wordsPerStep * sizeof(byteRun::Word);

class ByteRunSkip : public testing::TestWithParam<std::size_t> {};

// A run of blanks is tested four words at a time while a whole step of
// them is left, then byte by byte: the step that holds the stray byte
// after the run is tested too, then its bytes up to that one.
TEST_P(ByteRunSkip, TestsFourWordsAtATimeThenByteByByte) {
  const std::size_t run = GetParam();
  const std::size_t steps = run / bytesPerStep;
  const std::size_t bytesLeft = run % bytesPerStep;

  testsMade = 0;
  EXPECT_EQ(byteRun::skipUntilStray(notBlankCounted, std::string(run, ' '), 0), run);
  EXPECT_EQ(testsMade, static_cast<int>(steps * wordsPerStep + bytesLeft)) << "run alone";

  const std::string strayAndMore = "x" + std::string(bytesPerStep, ' ');
  testsMade = 0;
  EXPECT_EQ(byteRun::skipUntilStray(notBlankCounted, std::string(run, ' ') + strayAndMore, 0), run);
  EXPECT_EQ(testsMade, static_cast<int>((steps + 1) * wordsPerStep + bytesLeft + 1))
      << "run, then a stray byte";
}

// Around one and two steps, and a run that is all whole steps.
INSTANTIATE_TEST_SUITE_P(RunLengths,
                         ByteRunSkip,
                         testing::Values(0, 1, 7, 8, 31, 32, 33, 39, 40, 63, 64, 65, 320));

}  // namespace
