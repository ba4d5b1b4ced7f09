#include "standard_streams.h"

#include <iostream>

#include "standard_handles.h"

namespace {

// The buffer a stream writes through: `plain` itself, or the UTF-8 layer
// over it where the stream is shown on a UTF-8 terminal.
std::streambuf* shownForm(std::FILE* file,
                          std::streambuf& plain,
                          std::optional<Cp852ToUtf8Buffer>& terminal) {
  if (!convertsToUtf8(file)) {
    return &plain;
  }
  return &terminal.emplace(plain);
}

}  // namespace

StandardStreams::StandardStreams()
    : originalInputBuffer(std::cin.rdbuf()),
      originalOutputBuffer(std::cout.rdbuf()),
      originalErrorBuffer(std::cerr.rdbuf()) {
  // Before any text can reach the console.
  prepareConsole();
  std::cin.rdbuf(&standardInput);
  std::cout.rdbuf(shownForm(stdout, checkedOutput, shownOutput));
  std::cerr.rdbuf(shownForm(stderr, errorOutput, shownErrors));
}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  std::cin.rdbuf(originalInputBuffer);
  std::cout.rdbuf(originalOutputBuffer);
  std::cerr.rdbuf(originalErrorBuffer);
}

StreamFailures StandardStreams::finish() {
  // Whatever is still buffered counts too, and so does the close.
  std::cout.flush();
  std::cout.rdbuf(nullptr);
  checkedOutput.close();
  // Its original buffer writes to the FILE just closed.
  originalOutputBuffer = nullptr;
  return {standardInput.readError(), checkedOutput.firstError()};
}
