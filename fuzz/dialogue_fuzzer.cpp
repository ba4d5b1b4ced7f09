// Feeds arbitrary bytes to the dialogue as its standard input and checks the
// run against a model of its own: which ending, which number and value,
// which wait, which exit status, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.h"
#include "expected_output.h"
#include "known_factorials.h"
#include "number_line.h"
#include "recording_platform.h"
#include "trickle_buffer.h"

namespace {

constexpr long long largestInt = 2147483647LL;

struct ModelRun {
  std::string output;
  int status = 0;
  std::vector<std::string> calls;
};

bool isLeadingWhiteSpace(char character) {
  return std::string_view(" \t\n\v\f\r").find(character) != std::string_view::npos;
}

bool isDigit(char character) { return character >= '0' && character <= '9'; }

// What std::stoi makes of a line: its value, or the exception it raises.
struct Conversion {
  enum class Outcome { number, invalidArgument, outOfRange };
  Outcome outcome = Outcome::invalidArgument;
  long long value = 0;
  bool operator==(const Conversion& other) const {
    return outcome == other.outcome && value == other.value;
  }
};

Conversion modelConversion(std::string_view line) {
  std::size_t at = 0;
  while (at < line.size() && isLeadingWhiteSpace(line[at])) {
    ++at;
  }
  bool negative = false;
  if (at < line.size() && (line[at] == '+' || line[at] == '-')) {
    negative = line[at] == '-';
    ++at;
  }
  if (at >= line.size() || !isDigit(line[at])) {
    return {Conversion::Outcome::invalidArgument, 0};
  }
  long long magnitude = 0;
  bool beyondInt = false;
  for (; at < line.size() && isDigit(line[at]); ++at) {
    magnitude = magnitude * 10 + (line[at] - '0');
    if (magnitude > largestInt + 1) {
      beyondInt = true;
      magnitude = largestInt + 1;
    }
  }
  beyondInt = beyondInt || (!negative && magnitude > largestInt);
  if (beyondInt) {
    return {Conversion::Outcome::outOfRange, 0};
  }
  return {Conversion::Outcome::number, negative ? -magnitude : magnitude};
}

std::string_view firstLine(std::string_view input) { return input.substr(0, input.find('\n')); }

ModelRun model(std::string_view input) {
  const Conversion conversion = modelConversion(firstLine(input));
  if (conversion.outcome == Conversion::Outcome::invalidArgument) {
    return {expected::invalidInputRun(), 1, {"sleep 6000"}};
  }
  const long long value = conversion.value;
  if (conversion.outcome == Conversion::Outcome::outOfRange || value < 0 || value > 33) {
    return {expected::rangeErrorRun(), 0, {"key"}};
  }
  return {expected::resultRun(std::to_string(value), knownFactorials[value]), 0, {"key"}};
}

bool runMatches(std::istream& standardInput, const ModelRun& expectedRun) {
  std::ostringstream standardOutput;
  RecordingPlatform platform;
  const int status = runFactorialDialogue(standardInput, standardOutput, platform);
  return standardOutput.str() == expectedRun.output && status == expectedRun.status &&
         platform.calls == expectedRun.calls;
}

Conversion stoiOf(const std::string& kept) {
  try {
    return {Conversion::Outcome::number, std::stoi(kept)};
  } catch (const std::invalid_argument&) {
    return {Conversion::Outcome::invalidArgument, 0};
  } catch (const std::out_of_range&) {
    return {Conversion::Outcome::outOfRange, 0};
  }
}

// The reader keeps what std::stoi turns into the model's number or
// exception, and leaves the input after its first line feed.
bool readerMatches(const std::string& input, std::size_t pieceSize) {
  std::istringstream stream{input};
  const std::string kept = readNumberLine(stream, pieceSize);
  stream.clear();
  const std::string rest{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  const std::size_t lineFeed = input.find('\n');
  const std::string_view expectedRest = lineFeed == std::string::npos
                                            ? std::string_view{}
                                            : std::string_view{input}.substr(lineFeed + 1);
  return stoiOf(kept) == modelConversion(firstLine(input)) && rest == expectedRest;
}

// Small pieces, so that the reader's own boundaries fall anywhere in the
// short inputs of a fuzzer.
constexpr std::size_t mostPieceSizes = 64;

}  // namespace

// Each input runs twice: from one whole buffer, and from a buffer that
// serves 1 to 7 bytes per refill (chosen by the input's length), so that
// the stream buffer's block ends fall anywhere; and its line is read once
// more in small pieces, checked against the model's conversion.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const ModelRun expectedRun = model(input);

  std::istringstream whole{input};
  const std::size_t bytesPerRefill =
      fewestBytesPerRefill + size % (mostBytesPerRefill - fewestBytesPerRefill + 1);
  TrickleBuffer trickle{input, bytesPerRefill};
  std::istream trickling{&trickle};
  if (!runMatches(whole, expectedRun) || !runMatches(trickling, expectedRun)) {
    std::abort();
  }
  const std::size_t pieceSize = smallestPieceSize + (size == 0 ? 0 : data[0] % mostPieceSizes);
  if (!readerMatches(input, pieceSize)) {
    std::abort();
  }
  return 0;
}
