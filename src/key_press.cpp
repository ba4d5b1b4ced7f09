#include "key_press.h"

namespace {

constexpr unsigned char escape = 0x1b;

// The UTF-8 lead bytes and how many continuation bytes follow each; any
// other byte from 0x80 on cannot start a character and is a key by itself.
struct LeadBytes {
  unsigned char first;
  unsigned char last;
  int continuationBytes;
};
constexpr LeadBytes leadBytes[] = {{0xc2, 0xdf, 1}, {0xe0, 0xef, 2}, {0xf0, 0xf4, 3}};

bool isContinuationByte(unsigned char byte) { return byte >= 0x80 && byte <= 0xbf; }

}  // namespace

void KeyPress::takeFirst(unsigned char byte) {
  if (byte == escape) {
    state = State::escape;
    return;
  }
  for (const LeadBytes& lead : leadBytes) {
    if (byte >= lead.first && byte <= lead.last) {
      state = State::character;
      continuationBytesLeft = lead.continuationBytes;
      return;
    }
  }
  state = State::whole;
}

bool KeyPress::take(unsigned char byte) {
  switch (state) {
    case State::empty:
      takeFirst(byte);
      break;
    case State::character:
      if (!isContinuationByte(byte) || --continuationBytesLeft == 0) {
        state = State::whole;
      }
      break;
    case State::escape:
      state = byte == '['   ? State::controlSequence
              : byte == 'O' ? State::singleShift
                            : State::whole;
      break;
    case State::controlSequence:
      // Parameters and intermediates run from 0x20 to 0x3f; a final byte,
      // or any byte outside 0x20-0x7e, ends the sequence.
      if (byte < 0x20 || byte > 0x3f) {
        state = State::whole;
      }
      break;
    case State::singleShift:
    case State::whole:
      state = State::whole;
  }
  return whole();
}
