#include "number_line.h"

#include <algorithm>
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
constexpr std::string_view leadingWhiteSpace = " \t\n\v\f\r";

bool isDigit(char character) { return character >= '0' && character <= '9'; }

// Eight at a time, since a line may hold hundreds of megabytes of them.
constexpr std::uint64_t eightZeros = 0x3030303030303030U;

bool eightZerosAt(const char* at) {
  std::uint64_t word = 0;
  std::memcpy(&word, at, sizeof word);
  return word == eightZeros;
}

// The position of the first byte from `at` on that is not '0', or npos.
std::size_t skipZeros(std::string_view text, std::size_t at) {
  while (text.size() - at >= sizeof(std::uint64_t) && eightZerosAt(text.data() + at)) {
    at += sizeof(std::uint64_t);
  }
  while (at < text.size() && text[at] == '0') {
    ++at;
  }
  return at < text.size() ? at : std::string_view::npos;
}

class NumberScan {
 public:
  // Takes the next piece of the line. Returns whether more of the line is
  // wanted: false once the number has ended or has more digits than any
  // int, so that the rest of the line no longer matters.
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
        const std::size_t firstNonZero = skipZeros(digits, at);
        sawZero = sawZero || firstNonZero != at;
        at = firstNonZero;
      }
      if (at == std::string_view::npos) {
        return true;
      }
      if (!isDigit(digits[at]) || significantDigits == keptSignificantDigits) {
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

std::string readNumberLine(std::istream& input, std::size_t pieceSize) {
  NumberScan scan;
  // On the stack, not the heap: the fuzzer reads thousands of lines a
  // second. Not cleared first, which would cost more than the whole run:
  // getline fills what is read.
  std::array<char, defaultPieceSize> piece;
  // getline with room for one byte stores nothing and would never end.
  const std::size_t size = std::clamp(pieceSize, smallestPieceSize, piece.size());
  for (;;) {
    input.getline(piece.data(), static_cast<std::streamsize>(size));
    // failbit alone: the chunk is full and the line goes on.
    const bool lineGoesOn = input.fail() && !input.eof() && !input.bad();
    const bool lineFeedTaken = !input.fail() && !input.eof();
    const auto stored = static_cast<std::size_t>(input.gcount()) - (lineFeedTaken ? 1 : 0);
    const bool numberGoesOn = scan.take({piece.data(), stored});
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
