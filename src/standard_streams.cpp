#include "standard_streams.h"

#include <iostream>

#include "lost_output.h"
#include "platform.h"

namespace {

std::streambuf* shownForm(std::FILE* file,
                          CheckedOutputBuffer& checked,
                          std::optional<Cp852ToUtf8Buffer>& terminal) {
  if (!showsUtf8(file)) {
    return &checked;
  }
  return &terminal.emplace(checked);
}

}  // namespace

StandardStreams::StandardStreams()
    : ownOutputBuffer(std::cout.rdbuf(shownForm(stdout, checkedOutput, shownOutput))),
      ownErrorBuffer(std::cerr.rdbuf(shownForm(stderr, checkedErrors, shownErrors))) {}

StandardStreams::~StandardStreams() {
  std::cout.flush();
  std::cerr.flush();
  std::cout.rdbuf(ownOutputBuffer);
  std::cerr.rdbuf(ownErrorBuffer);
}

int StandardStreams::endingStatus(int dialogueStatus) {
  // Whatever is still buffered counts too.
  std::cout.flush();
  return reportLostOutput(dialogueStatus, checkedOutput.firstError(), std::cerr);
}
