// std::cout and std::cerr for one run: every byte the system refuses is
// noticed, and where a stream is shown on a UTF-8 terminal the code page 852
// letters become UTF-8 on the way. The streams get their own buffers back
// when this ends.
#pragma once

#include <optional>
#include <streambuf>

#include "checked_output.h"
#include "cp852_terminal.h"

class StandardStreams {
 public:
  StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;
  StandardStreams(StandardStreams&&) = delete;
  StandardStreams& operator=(StandardStreams&&) = delete;
  ~StandardStreams();

  // The status to end the process with, once the waits are over.
  int endingStatus(int dialogueStatus);

 private:
  CheckedOutputBuffer checkedOutput{stdout};
  CheckedOutputBuffer checkedErrors{stderr};
  std::optional<Cp852ToUtf8Buffer> shownOutput;
  std::optional<Cp852ToUtf8Buffer> shownErrors;
  std::streambuf* ownOutputBuffer = nullptr;
  std::streambuf* ownErrorBuffer = nullptr;
};
