// On a Linux terminal the bytes of code page 852's upper half leave as
// UTF-8; ASCII passes unchanged.
#include "cp852_terminal.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "named_case.h"
#include "piece_counting_buffer.h"

namespace {

struct TranslationCase : NamedCase<TranslationCase> {
  std::string cp852;
  std::string utf8;
};

class Cp852ToUtf8 : public testing::TestWithParam<TranslationCase> {};

TEST_P(Cp852ToUtf8, WritesTheTerminalForm) {
  std::stringbuf terminal;
  Cp852ToUtf8Buffer translating{terminal};
  std::ostream output{&translating};

  output << GetParam().cp852 << std::flush;
  EXPECT_EQ(terminal.str(), GetParam().utf8);
}

TEST_P(Cp852ToUtf8, WritesTheTerminalFormOneCharacterAtATime) {
  std::stringbuf terminal;
  Cp852ToUtf8Buffer translating{terminal};
  std::ostream output{&translating};

  for (const char character : GetParam().cp852) {
    output.put(character);
  }
  EXPECT_TRUE(output.good());
  EXPECT_EQ(terminal.str(), GetParam().utf8);
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    Cp852ToUtf8,
    testing::Values(TranslationCase{{"PolishLetters"},
                                    "\xA5\xA9\x86\x88\x9D\xA4",
                                    "\xC4\x85\xC4\x99\xC4\x87\xC5\x82\xC5\x81\xC4\x84"},
                    TranslationCase{{"ErrorLabel"},
                                    "\033[0;37;41mB\x9D\xA4"
                                    "D:\033[0m",
                                    "\033[0;37;41mB\xC5\x81\xC4\x84"
                                    "D:\033[0m"},
                    TranslationCase{
                        {"ControlsAndAscii"}, "\n\a\r\t 09AZaz!=.", "\n\a\r\t 09AZaz!=."},
                    TranslationCase{{"LettersOfTheLostOutputLine"}, "\x98\xBE", "\xC5\x9B\xC5\xBC"},
                    TranslationCase{{"FirstAndLastHighBytes"}, "\x80\xFF", "\xC3\x87\xC2\xA0"},
                    TranslationCase{{"Empty"}, "", ""}),
    caseName);

// A line written at once reaches the terminal's buffer in one piece, so
// that it leaves in one write.
TEST(Cp852ToUtf8Pieces, ALineWrittenAtOnceLeavesInOnePiece) {
  PieceCountingBuffer terminal;
  Cp852ToUtf8Buffer translating{terminal};
  std::ostream output{&translating};
  const std::string line =
      "B\x9D\xA4"
      "D: wyj\x98"
      "cie\n";

  output.write(line.data(), static_cast<std::streamsize>(line.size())).flush();
  EXPECT_EQ(terminal.pieces, 1);
  EXPECT_EQ(terminal.received,
            "B\xC5\x81\xC4\x84"
            "D: wyj\xC5\x9B"
            "cie\n");
}

// A terminal that takes no byte: every character put, letter or ASCII,
// must fail, so that the stream does not report a lost byte as written.
class RefusingTerminal final : public std::streambuf {
 protected:
  std::streamsize xsputn(const char_type* /*characters*/, std::streamsize /*count*/) override {
    return 0;
  }
  int_type overflow(int_type /*character*/) override { return traits_type::eof(); }
};

struct RefusedCase : NamedCase<RefusedCase> {
  char character;
};

class Cp852ToUtf8Refused : public testing::TestWithParam<RefusedCase> {};

TEST_P(Cp852ToUtf8Refused, FailsThePut) {
  RefusingTerminal terminal;
  Cp852ToUtf8Buffer translating{terminal};
  std::ostream output{&translating};

  output.put(GetParam().character);
  EXPECT_TRUE(output.bad());
}

INSTANTIATE_TEST_SUITE_P(Texts,
                         Cp852ToUtf8Refused,
                         testing::Values(RefusedCase{{"Ascii"}, 'x'},
                                         RefusedCase{{"PolishLetter"}, '\xA5'}),
                         caseName);

// Flushing the terminal stream must reach the terminal, or the prompt would
// not show before the read.
TEST(Cp852ToUtf8Flush, ReachesTheUnderlyingBuffer) {
  class CountingBuffer final : public std::stringbuf {
   public:
    int syncs = 0;

   protected:
    int sync() override {
      ++syncs;
      return 0;
    }
  };
  CountingBuffer terminal;
  Cp852ToUtf8Buffer translating{terminal};
  std::ostream output{&translating};

  output << "x" << std::flush;
  EXPECT_EQ(terminal.syncs, 1);
}

}  // namespace
