// The dialogue, driven in-process: exact output bytes, exit status, and which
// wait ended the run.
#include "dialogue.h"

#include <gtest/gtest.h>

#include <ios>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "expected_output.h"
#include "named_case.h"
#include "recording_platform.h"
#include "trickle_buffer.h"

namespace {

// The exact list of calls a run must leave in the recording platform: one wait and nothing else.
// As whole vectors are compared, a second wait or a missing one fails the case too.
const std::vector<std::string> keyWait = {"key"};
const std::vector<std::string> sixSecondWait = {"sleep 6000"};

// In an initialiser the inner braces, as in {{name}, ...}, fill the NamedCase base, and the values
// after them go to these fields in order of declaration, so reordering the fields means changing
// the three helpers below.
struct DialogueCase : NamedCase<DialogueCase> {
  std::string input;
  std::string output;
  int status;
  std::vector<std::string> platformCalls;
};

class Dialogue : public testing::TestWithParam<DialogueCase> {};

// Takes any stream, so that the same expectations hold for a plain string, for input that comes in
// small refills and for a read that fails. The output and the platform are new for each call;
// otherwise the texts and waits of one run would add up with those of the next.
void expectRun(std::istream& input, const DialogueCase& testCase) {
  std::ostringstream output;
  RecordingPlatform platform;

  const int status = runFactorialDialogue(input, output, platform);

  EXPECT_EQ(output.str(), testCase.output);
  EXPECT_EQ(status, testCase.status);
  EXPECT_EQ(platform.calls, testCase.platformCalls);
}

TEST_P(Dialogue, WritesExactTextsAndEndsAsExpected) {
  std::istringstream input{GetParam().input};
  expectRun(input, GetParam());
}

TEST_P(Dialogue, WritesTheSameWhereverTheInputBlocksEnd) {
  // The callback captures nothing, since GetParam() is static. The trace puts the refill size into
  // the message of a failed check, which would otherwise not tell the runs apart.
  atEveryRefillSize(GetParam().input, [](std::istream& input, std::size_t bytes) {
    SCOPED_TRACE("bytes per refill: " + std::to_string(bytes));
    expectRun(input, GetParam());
  });
}

// The number is given apart from the input because the output shows the value read, not the
// characters typed: "007\n" is answered for 7 with 5040, and "-0\n" for 0 with 1.
DialogueCase result(const char* name, std::string input, const char* number, const char* value) {
  return {{name}, std::move(input), expected::resultRun(number, value), 0, keyWait};
}

// A number out of range still ends with status 0 and the key wait, as a result does; only the text
// differs.
DialogueCase rangeError(const char* name, std::string input) {
  return {{name}, std::move(input), expected::rangeErrorRun(), 0, keyWait};
}

// Without a number the run ends with status 1 and the timed wait in place of the key.
DialogueCase invalidInput(const char* name, std::string input) {
  return {{name}, std::move(input), expected::invalidInputRun(), 1, sixSecondWait};
}

// White space and one sign may precede the digits, and the first other character ends the number:
// "3.9" is read as 3 and gives 6. Results run from 0 to 33; 34, negative numbers and those of any
// length beyond int are range errors, while a first line without digits is invalid input. The NUL
// case lists its characters because a string built from a plain literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Dialogue,
    testing::Values(result("Five", "5\n", "5", "120"),
                    result("Zero", "0\n", "0", "1"),
                    result("One", "1\n", "1", "1"),
                    result("Twelve", "12\n", "12", "479001600"),
                    result("ThirteenBeyond32Bits", "13\n", "13", "6227020800"),
                    result("TwentyOneBeyond64Bits", "21\n", "21", "51090942171709440000"),
                    result("ThirtyThree", "33\n", "33", "8683317618811886495518194401280000000"),
                    result("LeadingZeros", "007\n", "7", "5040"),
                    result("MinusZero", "-0\n", "0", "1"),
                    result("BlankAndPlusSign", " +4\n", "4", "24"),
                    result("AllLeadingWhiteSpace", " \t\v\f\r8\n", "8", "40320"),
                    result("DecimalPointEndsNumber", "3.9\n", "3", "6"),
                    result("LettersAfterNumber", "7abc\n", "7", "5040"),
                    result("BlankAfterNumber", "6 7\n", "6", "720"),
                    result("NoLineFeedAtEnd", "10", "10", "3628800"),
                    result("CarriageReturnBeforeLineFeed", "9\r\n", "9", "362880"),
                    result("OnlyFirstLineCounts", "2\n40\n", "2", "2"),
                    result("ManyLeadingZeros", std::string(200000, '0') + "7\n", "7", "5040"),
                    rangeError("ThirtyFour", "34\n"),
                    rangeError("MinusThree", "-3\n"),
                    rangeError("MinusOne", "-1\n"),
                    rangeError("LargestInt", "2147483647\n"),
                    rangeError("SmallestInt", "-2147483648\n"),
                    rangeError("JustBeyondInt", "2147483648\n"),
                    rangeError("JustBelowInt", "-2147483649\n"),
                    rangeError("FarBeyond64Bits", "99999999999999999999999\n"),
                    rangeError("VeryLongNumber", std::string(200000, '9') + "\n"),
                    invalidInput("Letters", "abc\n"),
                    invalidInput("EmptyLine", "\n"),
                    invalidInput("EndOfInputAtOnce", ""),
                    invalidInput("BlanksOnly", "   \n"),
                    invalidInput("MinusAlone", "-\n"),
                    invalidInput("PlusAlone", "+\n"),
                    invalidInput("SignThenBlank", "- 4\n"),
                    invalidInput("TwoSigns", "+-4\n"),
                    invalidInput("NumberOnSecondLine", "\n5\n"),
                    invalidInput("PointFirst", ".5\n"),
                    invalidInput("NulByteFirst", std::string{'\0', '5', '\n'}),
                    invalidInput("NonAsciiFirst", std::string{'\xA5', '5', '\n'})),
    caseName);

// Serves its text, then fails as a read of standard input that fails does.
class FailingBuffer final : public std::streambuf {
 public:
  explicit FailingBuffer(std::string text) : text(std::move(text)) {
    // Here this-> is needed: the parameter of the same name has been moved from, and the get area
    // must point into the member, which lives as long as the buffer.
    setg(this->text.data(), this->text.data(), this->text.data() + this->text.size());
  }

 protected:
  // Reached once the whole text has been read, or at the first read if it is empty. It throws
  // because returning end of file would be an ordinary end, after which "10" without a line feed
  // still counts as a number.
  int_type underflow() override { throw std::ios_base::failure("read failed"); }

 private:
  std::string text;
};

// A suite of its own, so that the cases above, which expect an ordinary end of input, do not run
// on the failing buffer.
class DialogueReadFailure : public testing::TestWithParam<DialogueCase> {};

// With "12" the failure comes before the line's end, so the run must end as invalid input; with
// "5\n" the line feed has already been served, and 120 is still written with status 0.
TEST_P(DialogueReadFailure, EndsAsALineWithoutANumberUnlessTheLineWasWhole) {
  FailingBuffer buffer{GetParam().input};
  std::istream input{&buffer};
  expectRun(input, GetParam());
}

// What came before the failure may look like a number; it is only a part
// of the line. The longest line is skipped past the reader's piece.
INSTANTIATE_TEST_SUITE_P(Cases,
                         DialogueReadFailure,
                         testing::Values(invalidInput("AtOnce", ""),
                                         invalidInput("InsideTheNumber", "12"),
                                         invalidInput("AfterTheNumber", "5 "),
                                         invalidInput("WhileTheLineIsSkipped",
                                                      "5" + std::string(20000, 'x')),
                                         result("AfterTheLine", "5\n", "5", "120")),
                         caseName);

}  // namespace
