/*
 * Builds the expected bytes of a run from readable UTF-8 literals. One letter table serves both
 * directions: cp852 encodes the message parts, and terminalForm turns such bytes back into what a
 * terminal shows. The run functions join the parts in the order title, prompt, result or error,
 * closing notice.
 */
#include "expected_output.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace expected {

namespace {

struct LetterBytes {
  std::string_view utf8;
  char cp852;
};

constexpr LetterBytes letterBytes[] = {
    {"ą", '\xA5'},
    {"ę", '\xA9'},
    {"ć", '\x86'},
    {"ł", '\x88'},
    {"Ł", '\x9D'},
    {"Ą", '\xA4'},
    {"ś", '\x98'},
    {"ż", '\xBE'},
};

}  // namespace

std::string cp852(std::string_view utf8Text) {
  std::string bytes;
  while (!utf8Text.empty()) {
    // Through a signed char, the lead byte 0xC4 of ą would be negative and pass as ASCII.
    if (static_cast<unsigned char>(utf8Text.front()) < 0x80) {
      bytes.push_back(utf8Text.front());
      utf8Text.remove_prefix(1);
      continue;
    }
    bool known = false;
    for (const auto& letter : letterBytes) {
      // ł, Ł, ś and ż share the lead byte 0xC5, so the whole sequence is compared; ł, 0xC5 0x82,
      // becomes 0x88.
      if (utf8Text.substr(0, letter.utf8.size()) == letter.utf8) {
        bytes.push_back(letter.cp852);
        utf8Text.remove_prefix(letter.utf8.size());
        known = true;
        break;
      }
    }
    // A letter missing from the table, such as ó, or a cut-off sequence must throw, since the loop
    // would otherwise never advance.
    if (!known) {
      throw std::invalid_argument("no code page 852 byte for this letter");
    }
  }
  return bytes;
}

std::string terminalForm(std::string_view programBytes) {
  std::string shown;
  for (const char byte : programBytes) {
    const auto* letter = std::find_if(
        std::begin(letterBytes), std::end(letterBytes), [byte](const LetterBytes& candidate) {
          return candidate.cp852 == byte;
        });
    if (letter != std::end(letterBytes)) {
      shown += letter->utf8;
    } else if (byte == '\n') {
      shown += "\r\n";
    } else {
      // Bytes without a row, such as escapes, pass unchanged, and so does a high byte absent from
      // the table.
      shown.push_back(byte);
    }
  }
  return shown;
}

std::string title() { return "\n\n\033[1;36;40m=========OBLICZANIE SILNI=========\033[0m\n\n"; }

std::string prompt() { return cp852("Podaj liczbę naturalną: "); }

std::string rangeError() {
  return cp852(
      "\n\n\033[0;37;41mBŁĄD:\033[0m Musisz podać liczbę naturalną w zakresie "
      "\033[1;36;40m0\033[0m-\033[1;36;40m33\033[0m.\a\n");
}

// Not passed through cp852, so number and value must already be program bytes.
std::string resultLine(std::string_view number, std::string_view value) {
  return "\n\n" + std::string(number) + "!=\033[1;32;40m" + std::string(value) + "\033[0m\n";
}

std::string closingNotice() { return cp852("\n\n Zaraz nastąpi zamknięcie programu.\n"); }

std::string invalidInputError() {
  return cp852("\n\n\033[0;37;41mBŁĄD:\033[0m Nie wpisano dodatniej liczby całkowitej... \a\n");
}

std::string lostOutputLine(std::string_view utf8Reason) {
  return cp852("BŁĄD: nie udało się wypisać danych na standardowe wyjście: " +
               std::string(utf8Reason) + "\n");
}

std::string readErrorLine(std::string_view utf8Reason) {
  return cp852("BŁĄD: nie udało się odczytać standardowego wejścia: " + std::string(utf8Reason) +
               "\n");
}

std::string resultRun(std::string_view number, std::string_view value) {
  return title() + prompt() + resultLine(number, value) + closingNotice();
}

std::string rangeErrorRun() { return title() + prompt() + rangeError() + closingNotice(); }

std::string invalidInputRun() { return title() + prompt() + invalidInputError() + closingNotice(); }

}  // namespace expected
