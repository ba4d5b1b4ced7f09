#include "number_line.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <istream>
#include <limits>
#include <string_view>

namespace {

// More digits than any int has: the number is then out of range, as the
// whole line would be.
constexpr std::size_t keptSignificantDigits = 11;
constexpr std::size_t chunkSize = std::size_t{16} * 1024;
constexpr std::string_view leadingWhiteSpace = " \t\n\v\f\r";

bool isDigit(char character) { return character >= '0' && character <= '9'; }

// Eight bytes at a time, since a line may hold hundreds of megabytes of
// them: the word of eight '0', and a test for eight digits.
constexpr std::uint64_t eightZeros = 0x3030303030303030U;
constexpr std::uint64_t highNibbles = 0xF0F0F0F0F0F0F0F0U;
constexpr std::uint64_t sixes = 0x0606060606060606U;

std::uint64_t eightBytesAt(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word;
}

bool eightZerosAt(const char* at) { return eightBytesAt(at) == eightZeros; }

// Every byte is 0x30 to 0x3F, and adding 6 leaves it below 0x40.
bool eightDigitsAt(const char* at) {
  const std::uint64_t word = eightBytesAt(at);
  return (word & highNibbles) == eightZeros && ((word + sixes) & highNibbles) == eightZeros;
}

// The position of the first byte from `at` on that `belongs` rejects, or npos.
template <typename WordTest, typename ByteTest>
std::size_t skipWhile(std::string_view text,
                      std::size_t at,
                      WordTest wordBelongs,
                      ByteTest belongs) {
  while (text.size() - at >= sizeof(std::uint64_t) && wordBelongs(text.data() + at)) {
    at += sizeof(std::uint64_t);
  }
  while (at < text.size() && belongs(text[at])) {
    ++at;
  }
  return at < text.size() ? at : std::string_view::npos;
}

class NumberScan {
 public:
  // Takes the next piece of the line; false once the number has ended and
  // the rest of the line no longer matters.
  bool take(std::string_view piece) {
    std::size_t at = 0;
    if (!pastWhiteSpace) {
      at = piece.find_first_not_of(leadingWhiteSpace);
      if (at == std::string_view::npos) {
        return true;
      }
      pastWhiteSpace = true;
      if (piece[at] == '+' || piece[at] == '-') {
        kept.push_back(piece[at]);
        ++at;
      }
    }
    return takeDigits(piece.substr(at));
  }

  std::string result() {
    if (significantDigits == 0 && sawZero) {
      kept.push_back('0');
    }
    return kept;
  }

 private:
  bool takeDigits(std::string_view digits) {
    std::size_t at = 0;
    while (at < digits.size()) {
      if (significantDigits == 0) {
        const std::size_t firstNonZero =
            skipWhile(digits, at, eightZerosAt, [](char character) { return character == '0'; });
        sawZero = sawZero || firstNonZero != at;
        at = firstNonZero;
      } else if (significantDigits == keptSignificantDigits) {
        at = skipWhile(digits, at, eightDigitsAt, isDigit);
      }
      if (at == std::string_view::npos) {
        return true;
      }
      if (!isDigit(digits[at])) {
        return false;
      }
      kept.push_back(digits[at]);
      ++significantDigits;
      ++at;
    }
    return true;
  }

  std::string kept;
  bool pastWhiteSpace = false;
  bool sawZero = false;
  std::size_t significantDigits = 0;
};

}  // namespace

std::string readNumberLine(std::istream& input) {
  NumberScan scan;
  // Not cleared first: getline fills what is read.
  std::array<char, chunkSize> chunk;
  for (;;) {
    input.getline(chunk.data(), chunk.size());
    // failbit alone: the chunk is full and the line goes on.
    const bool lineGoesOn = input.fail() && !input.eof() && !input.bad();
    const bool lineFeedTaken = !input.fail() && !input.eof();
    const auto stored = static_cast<std::size_t>(input.gcount()) - (lineFeedTaken ? 1 : 0);
    const bool numberGoesOn = scan.take({chunk.data(), stored});
    if (!lineGoesOn) {
      break;
    }
    input.clear();
    if (!numberGoesOn) {
      input.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
      break;
    }
  }
  return scan.result();
}
