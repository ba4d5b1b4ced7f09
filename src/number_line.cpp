#include "number_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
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

// A line may hold hundreds of megabytes of white space or zeros, so they
// are skipped a few words at a time, all bytes of a word tested at once. A
// test gives a word whose high bit is clear in each byte before the first
// stray byte, one not of the kind skipped, and set in that byte; its other
// bits mean nothing. Bytes of the kind never carry or borrow into the next,
// so the sums are exact up to the first stray byte, which is all a skip
// needs.
using byteRun::StrayBytes;
using byteRun::Word;

constexpr Word eachByte(unsigned char value) { return Word{0x0101010101010101U} * value; }
constexpr Word highBits = eachByte(0x80);
constexpr Word lowBits = eachByte(0x7F);

// Past tab, 0 to 4 for tab to carriage return and 23 for blank; stray where
// it is 5 or more and not 23, or 0x80 or more.
constexpr Word notWhiteSpace(Word word) {
  const Word pastTab = word - eachByte('\t');
  const Word pastCarriageReturn = pastTab + eachByte(0x80 - ('\r' - '\t' + 1));
  const Word notBlank = (pastTab ^ eachByte(' ' - '\t')) + lowBits;
  return (pastCarriageReturn & notBlank) | pastTab;
}

constexpr Word notZero(Word word) {
  const Word difference = word ^ eachByte('0');
  return (difference + lowBits) | difference;
}

// How many of the 256 byte values the test marks as it should, each in a
// word of its own copies: stray outside the set, clear in it. A count, so
// that a check that left any value out would itself fail.
constexpr unsigned rightlyMarked(StrayBytes stray, std::string_view set) {
  unsigned count = 0;
  for (unsigned value = 0; value <= 0xFF; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    const bool inSet = set.find(static_cast<char>(byte)) != std::string_view::npos;
    if ((stray(eachByte(byte)) & highBits) == (inSet ? 0 : highBits)) {
      ++count;
    }
  }
  return count;
}
static_assert(rightlyMarked(notWhiteSpace, leadingWhiteSpace) == 256);
static_assert(rightlyMarked(notZero, "0") == 256);

constexpr std::size_t wordsPerStep = 4;
constexpr std::ptrdiff_t bytesPerStep = wordsPerStep * sizeof(Word);

bool stepWithoutStray(StrayBytes stray, const char* at) {
  Word marks = 0;
  for (std::size_t word = 0; word < wordsPerStep; ++word) {
    Word bytes;
    std::memcpy(&bytes, at + word * sizeof bytes, sizeof bytes);
    marks |= stray(bytes) & highBits;
  }
  return marks == 0;
}

bool byteIsStray(StrayBytes stray, char byte) {
  return (stray(eachByte(static_cast<unsigned char>(byte))) & highBits) != 0;
}

}  // namespace

// Inlined into the reader, where the test is known: the reader makes no
// call through the pointer.
std::size_t byteRun::skipUntilStray(StrayBytes stray, std::string_view text, std::size_t from) {
  const std::string_view rest = text.substr(from);
  const char* at = rest.data();
  const char* const end = rest.data() + rest.size();
  while (end - at >= bytesPerStep && stepWithoutStray(stray, at)) {
    at += bytesPerStep;
  }
  while (at != end && !byteIsStray(stray, *at)) {
    ++at;
  }
  return from + static_cast<std::size_t>(at - rest.data());
}

namespace {

class NumberScan {
 public:
  // Takes the next piece of the line. Returns whether more of the line is
  // wanted: false once the number has ended or has more digits than any
  // int, so that the rest of the line no longer matters.
  bool take(std::string_view piece) {
    std::size_t at = 0;
    if (!pastWhiteSpace) {
      at = byteRun::skipUntilStray(notWhiteSpace, piece, 0);
      if (at == piece.size()) {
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
        const std::size_t firstNonZero = byteRun::skipUntilStray(notZero, digits, at);
        sawZero = sawZero || firstNonZero != at;
        at = firstNonZero;
        if (at == digits.size()) {
          return true;
        }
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
  // The buffer's own, not std::istream::sync, which does nothing once the
  // input has ended and would then set failbit.
  input.rdbuf()->pubsync();
  return scan.result();
}
