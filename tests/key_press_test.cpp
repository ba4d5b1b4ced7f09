// A key is whole after exactly its own bytes, whatever is typed after it:
// the bytes after it stay for the next reader.
#include "key_press.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "named_case.h"

namespace {

// Feeds bytes one at a time to a fresh KeyPress until take returns true, then compares the number
// of bytes fed with the length that the row expects. The rows cover plain bytes, escape sequences
// and multibyte characters, both finished and cut short, and caseName labels them. A separate test
// looks at a key that was given nothing.
struct KeyCase : NamedCase<KeyCase> {
  // Built from a literal, so a zero byte would cut the row short. A hex escape runs on through
  // every hex digit after it; the tail "xy" ends it because x is not one, while a tail starting
  // with a to f or a digit would be swallowed.
  std::string typed;
  // How many of the typed bytes the key takes; 0 where it is still not
  // whole after all of them, and so ends with the key's tail.
  std::size_t keyLength;
};

class KeyPressBytes : public testing::TestWithParam<KeyCase> {};

TEST_P(KeyPressBytes, IsWholeAfterItsOwnBytes) {
  KeyPress key;
  std::size_t taken = 0;
  for (const char byte : GetParam().typed) {
    // Counted before the byte is offered, so that the byte completing the key is included: for
    // "\033[Axy" the loop stops at A with 3.
    ++taken;
    // Where char is signed, 0xc5 would arrive as -59; the cast keeps it 197.
    if (key.take(static_cast<unsigned char>(byte))) {
      break;
    }
  }
  // Holds for the unfinished rows too, since each row types at least one byte: a lone escape has
  // begun a key without making it whole.
  EXPECT_TRUE(key.begun());
  // The count alone cannot tell a finished key from one that ran out of bytes: "\xc5" leaves taken
  // at 1, yet counts as 0 because the key is not whole.
  EXPECT_EQ(key.whole() ? taken : 0, GetParam().keyLength);
}

// Each row types the key and then "xy", which no key may take.
INSTANTIATE_TEST_SUITE_P(Keys,
                         KeyPressBytes,
                         testing::Values(KeyCase{{"Letter"}, "axy", 1},
                                         KeyCase{{"Enter"}, "\nxy", 1},
                                         KeyCase{{"ArrowKey"}, "\033[Axy", 3},
                                         KeyCase{{"ControlArrowKey"}, "\033[1;5Cxy", 6},
                                         KeyCase{{"DeleteKey"}, "\033[3~xy", 4},
                                         KeyCase{{"SequenceWithASpace"}, "\033[2 qxy", 5},
                                         KeyCase{{"SequenceWithAQuestionMark"}, "\033[?5~xy", 5},
                                         KeyCase{{"FunctionKeyAfterEscapeO"}, "\033OPxy", 3},
                                         KeyCase{{"AltWithALetter"}, "\033xy", 2},
                                         KeyCase{{"EscapeAlone"}, "\033", 0},
                                         KeyCase{{"EscapeBracketUnfinished"}, "\033[1;", 0},
                                         KeyCase{{"SequenceEndedByAControlByte"}, "\033[1\nxy", 4},
                                         KeyCase{{"SequenceEndedByDelete"}, "\033[\x7fxy", 3},
                                         KeyCase{
                                             {"SequenceEndedByAByteAbove0x7e"}, "\033[\xc5xy", 3},
                                         KeyCase{{"TwoByteLetter"}, "\xc5\x82xy", 2},
                                         KeyCase{{"ThreeByteCharacter"}, "\xe2\x82\xacxy", 3},
                                         KeyCase{{"FourByteCharacter"}, "\xf0\x9f\x98\x80xy", 4},
                                         KeyCase{{"LeadByteAlone"}, "\xc5", 0},
                                         KeyCase{{"LeadByteEndedByAnAsciiByte"}, "\xe2xy", 2},
                                         KeyCase{{"LeadByteEndedByEscape"}, "\xc5\033xy", 2},
                                         KeyCase{{"ContinuationByteAlone"}, "\x80xy", 1},
                                         KeyCase{{"OverlongLeadByte"}, "\xc1\x81xy", 1},
                                         KeyCase{{"LowestContinuationBytes"}, "\xe2\x80\x80xy", 3},
                                         KeyCase{{"HighestContinuationBytes"}, "\xe2\xbf\xbfxy", 3},
                                         KeyCase{{"HighestTwoByteLead"}, "\xdf\xbfxy", 2},
                                         KeyCase{{"LowestThreeByteLead"}, "\xe0\xa0\x80xy", 3},
                                         KeyCase{{"LowestTwoByteLead"}, "\xc2\xa0xy", 2},
                                         KeyCase{{"HighestThreeByteLead"}, "\xef\xbf\xbdxy", 3},
                                         KeyCase{{"HighestFourByteLead"}, "\xf4\x8f\xbf\xbfxy", 4},
                                         KeyCase{{"ByteBeyondTheLeadBytes"}, "\xf5\x80xy", 1},
                                         KeyCase{{"HighestByte"}, "\xffxy", 1}),
                         caseName);

// The parameterized tests register under Keys/KeyPressBytes, so this plain test can share the
// suite name.
TEST(KeyPressBytes, NothingTakenIsNoKey) {
  const KeyPress key;
  EXPECT_FALSE(key.begun());
  EXPECT_FALSE(key.whole());
}

}  // namespace
