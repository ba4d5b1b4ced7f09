#include "cp852_terminal.h"

#include <cstring>

namespace {

struct PolishLetter {
  unsigned char cp852;
  const char* utf8;
};

constexpr PolishLetter polishLetters[] = {
    {0xA5, "\xC4\x85"},  // ą
    {0xA9, "\xC4\x99"},  // ę
    {0x86, "\xC4\x87"},  // ć
    {0x88, "\xC5\x82"},  // ł
    {0x9D, "\xC5\x81"},  // Ł
    {0xA4, "\xC4\x84"},  // Ą
};

const char* utf8Form(char character) {
  for (const auto& letter : polishLetters) {
    if (static_cast<unsigned char>(character) == letter.cp852) {
      return letter.utf8;
    }
  }
  return nullptr;
}

}  // namespace

Cp852ToUtf8Buffer::Cp852ToUtf8Buffer(std::streambuf& target) : target(target) {}

bool Cp852ToUtf8Buffer::put(char character) {
  const char* utf8 = utf8Form(character);
  if (utf8 == nullptr) {
    return !traits_type::eq_int_type(target.sputc(character), traits_type::eof());
  }
  const auto length = static_cast<std::streamsize>(std::strlen(utf8));
  return target.sputn(utf8, length) == length;
}

Cp852ToUtf8Buffer::int_type Cp852ToUtf8Buffer::overflow(int_type character) {
  if (traits_type::eq_int_type(character, traits_type::eof())) {
    return traits_type::not_eof(character);
  }
  return put(traits_type::to_char_type(character)) ? character : traits_type::eof();
}

std::streamsize Cp852ToUtf8Buffer::xsputn(const char_type* characters, std::streamsize count) {
  std::streamsize written = 0;
  while (written < count && put(characters[written])) {
    ++written;
  }
  return written;
}

int Cp852ToUtf8Buffer::sync() { return target.pubsync(); }
