// Feeds arbitrary bytes to the dialogue as its standard input and checks the
// run against a model of its own: which ending, which number and value,
// which wait, which exit status, byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dialogue.h"
#include "expected_output.h"
#include "recording_platform.h"

namespace {

// n! for n = 0..33, written out, not computed.
constexpr std::string_view knownFactorials[] = {
    "1",
    "1",
    "2",
    "6",
    "24",
    "120",
    "720",
    "5040",
    "40320",
    "362880",
    "3628800",
    "39916800",
    "479001600",
    "6227020800",
    "87178291200",
    "1307674368000",
    "20922789888000",
    "355687428096000",
    "6402373705728000",
    "121645100408832000",
    "2432902008176640000",
    "51090942171709440000",
    "1124000727777607680000",
    "25852016738884976640000",
    "620448401733239439360000",
    "15511210043330985984000000",
    "403291461126605635584000000",
    "10888869450418352160768000000",
    "304888344611713860501504000000",
    "8841761993739701954543616000000",
    "265252859812191058636308480000000",
    "8222838654177922817725562880000000",
    "263130836933693530167218012160000000",
    "8683317618811886495518194401280000000",
};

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
    return {expected::invalidInputRun(), 1, {"sleep 6000", "exit 1"}};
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::istringstream standardInput{input};
  std::ostringstream standardOutput;
  RecordingPlatform platform;

  const int status = runFactorialDialogue(standardInput, standardOutput, platform);

  const ModelRun expectedRun = model(input);
  if (standardOutput.str() != expectedRun.output || status != expectedRun.status ||
      platform.calls != expectedRun.calls) {
    std::abort();
  }
  return 0;
}
