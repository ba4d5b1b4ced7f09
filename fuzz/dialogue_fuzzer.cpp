// Feeds arbitrary bytes to the dialogue as its standard input and checks the
// run against a model of its own: which ending, which number and value,
// which wait, which exit status, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <sstream>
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

ModelRun model(std::string_view input) {
  const std::string_view line = input.substr(0, input.find('\n'));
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
    return {expected::invalidInputRun(), 1, {"sleep 6000"}};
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
  const long long value = negative ? -magnitude : magnitude;
  if (beyondInt || value < 0 || value > 33) {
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

// What the reader keeps and leaves after the line.
struct ReadLine {
  std::string kept;
  std::string rest;
  bool operator==(const ReadLine& other) const { return kept == other.kept && rest == other.rest; }
};

ReadLine readLine(const std::string& input, std::size_t pieceSize) {
  std::istringstream stream{input};
  ReadLine read{readNumberLine(stream, pieceSize), ""};
  stream.clear();
  read.rest.assign(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
  return read;
}

// Small pieces, so that the reader's own boundaries fall anywhere in the
// short inputs of a fuzzer.
constexpr std::size_t mostPieceSizes = 64;

}  // namespace

// Each input runs twice: from one whole buffer, and from a buffer that
// serves 1 to 7 bytes per refill (chosen by the input's length), so that
// the stream buffer's block ends fall anywhere; and its line is read once
// more in small pieces.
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
  // The reader at a piece size picked by the input keeps and leaves the
  // same as at its default size, which the runs above check.
  const std::size_t pieceSize = smallestPieceSize + (size == 0 ? 0 : data[0] % mostPieceSizes);
  if (!(readLine(input, pieceSize) == readLine(input, defaultPieceSize))) {
    std::abort();
  }
  return 0;
}
