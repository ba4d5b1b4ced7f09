#include "cp852_terminal.h"

#include <iterator>
#include <string>

namespace {

// The UTF-8 form of each byte 0x80 to 0xFF of code page 852.
// A row for each eight bytes.
// clang-format off
constexpr const char* upperHalf[] = {
    "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC5\xAF", "\xC4\x87", "\xC3\xA7",  // 80
    "\xC5\x82", "\xC3\xAB", "\xC5\x90", "\xC5\x91", "\xC3\xAE", "\xC5\xB9", "\xC3\x84", "\xC4\x86",  // 88
    "\xC3\x89", "\xC4\xB9", "\xC4\xBA", "\xC3\xB4", "\xC3\xB6", "\xC4\xBD", "\xC4\xBE", "\xC5\x9A",  // 90
    "\xC5\x9B", "\xC3\x96", "\xC3\x9C", "\xC5\xA4", "\xC5\xA5", "\xC5\x81", "\xC3\x97", "\xC4\x8D",  // 98
    "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC4\x84", "\xC4\x85", "\xC5\xBD", "\xC5\xBE",  // A0
    "\xC4\x98", "\xC4\x99", "\xC2\xAC", "\xC5\xBA", "\xC4\x8C", "\xC5\x9F", "\xC2\xAB", "\xC2\xBB",  // A8
    "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xC3\x81", "\xC3\x82", "\xC4\x9A",  // B0
    "\xC5\x9E", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xC5\xBB", "\xC5\xBC", "\xE2\x94\x90",  // B8
    "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xC4\x82", "\xC4\x83",  // C0
    "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xC2\xA4",  // C8
    "\xC4\x91", "\xC4\x90", "\xC4\x8E", "\xC3\x8B", "\xC4\x8F", "\xC5\x87", "\xC3\x8D", "\xC3\x8E",  // D0
    "\xC4\x9B", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xC5\xA2", "\xC5\xAE", "\xE2\x96\x80",  // D8
    "\xC3\x93", "\xC3\x9F", "\xC3\x94", "\xC5\x83", "\xC5\x84", "\xC5\x88", "\xC5\xA0", "\xC5\xA1",  // E0
    "\xC5\x94", "\xC3\x9A", "\xC5\x95", "\xC5\xB0", "\xC3\xBD", "\xC3\x9D", "\xC5\xA3", "\xC2\xB4",  // E8
    "\xC2\xAD", "\xCB\x9D", "\xCB\x9B", "\xCB\x87", "\xCB\x98", "\xC2\xA7", "\xC3\xB7", "\xC2\xB8",  // F0
    "\xC2\xB0", "\xC2\xA8", "\xCB\x99", "\xC5\xB1", "\xC5\x98", "\xC5\x99", "\xE2\x96\xA0", "\xC2\xA0",  // F8
};
// clang-format on

constexpr unsigned char firstHighByte = 0x80;
// A form for every high byte, and no entry beyond them.
static_assert(std::size(upperHalf) == 0x100 - firstHighByte);

void appendShownForm(std::string& shown, char character) {
  // Where char is signed, a byte such as 0xA9 would be negative and pass for ASCII in the
  // comparison below.
  const auto byte = static_cast<unsigned char>(character);
  if (byte < firstHighByte) {
    shown.push_back(character);
  } else {
    // 0xA9 gives index 41, the second entry of row A8, which is the two bytes C4 99.
    shown += upperHalf[byte - firstHighByte];
  }
}

}  // namespace

// The target is kept by reference, so it must outlive this buffer. No put area is set, so every
// single character arrives in overflow.
Cp852ToUtf8Buffer::Cp852ToUtf8Buffer(std::streambuf& target) : target(target) {}

Cp852ToUtf8Buffer::int_type Cp852ToUtf8Buffer::overflow(int_type character) {
  // An end-of-file argument carries no character: nothing is written, and the answer must differ
  // from eof, which would mean failure.
  if (traits_type::eq_int_type(character, traits_type::eof())) {
    return traits_type::not_eof(character);
  }
  const char_type byte = traits_type::to_char_type(character);
  return xsputn(&byte, 1) == 1 ? character : traits_type::eof();
}

// The whole piece leaves in one call, so that a line written at once
// reaches the system in one write.
std::streamsize Cp852ToUtf8Buffer::xsputn(const char_type* characters, std::streamsize count) {
  std::string shown;
  for (std::streamsize i = 0; i < count; ++i) {
    appendShownForm(shown, characters[i]);
  }
  const auto length = static_cast<std::streamsize>(shown.size());
  // Callers count the bytes they gave, not the longer UTF-8 form: one byte may become three. A
  // short write by the target therefore reports 0, even if part of the piece went out.
  return target.sputn(shown.data(), length) == length ? count : 0;
}

int Cp852ToUtf8Buffer::sync() { return target.pubsync(); }
