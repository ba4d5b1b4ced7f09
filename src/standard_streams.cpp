#include "standard_streams.h"

#include <iostream>

#include "standard_handles.h"

namespace {

std::streambuf* shownForm(std::FILE* file,
                          CheckedOutputBuffer& checked,
                          std::optional<Cp852ToUtf8Buffer>& terminal) {
  if (!convertsToUtf8(file)) {
    return &checked;
  }
  return &terminal.emplace(checked);
}

}  // namespace

StandardStreams::StandardStreams() {
  ownInputBuffer = std::cin.rdbuf(&standardInput);
  ownOutputBuffer = std::cout.rdbuf(shownForm(stdout, checkedOutput, shownOutput));
  ownErrorBuffer = std::cerr.rdbuf(shownForm(stderr, checkedErrors, shownErrors));
}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  std::cin.rdbuf(ownInputBuffer);
  std::cout.rdbuf(outputClosed ? nullptr : ownOutputBuffer);
  std::cerr.rdbuf(ownErrorBuffer);
}

std::optional<int> StandardStreams::finish() {
  standardInput.giveBackUnread();
  // Whatever is still buffered counts too, and so does the close.
  std::cout.flush();
  std::cout.rdbuf(nullptr);
  checkedOutput.close();
  outputClosed = true;
  return checkedOutput.firstError();
}
