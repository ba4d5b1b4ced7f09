// The standard streams for one run: std::cin reads through the program's
// own buffer; every byte that std::cout loses is noticed, up to the close
// of standard output; std::cerr is waited on as std::cout is, each flush in
// one write; and the texts are shown as meant: the console is prepared for
// them, and where a stream is shown on a UTF-8 terminal the code page 852
// letters become UTF-8 on the way. The streams get their original buffers
// back when this ends, but a closed standard output gets none: nothing,
// not even the flush at exit, may reach it.
#pragma once

#include <optional>
#include <streambuf>

#include "checked_output.h"
#include "cp852_terminal.h"
#include "standard_input.h"
#include "stream_failures.h"

class StandardStreams {
 public:
  StandardStreams();
  StandardStreams(const StandardStreams&) = delete;
  StandardStreams& operator=(const StandardStreams&) = delete;
  ~StandardStreams();

  StandardInputBuffer& input() { return standardInput; }

  // Ends the run's use of the streams, once the waits are over: closes
  // standard output, and returns the failed read of the line and the first
  // output that failed. A file on standard input has had its read-ahead back already,
  // right after the line and again after the key.
  StreamFailures finish();

 private:
  StandardInputBuffer standardInput;
  StandardOutputSink standardOutput;
  CheckedOutputBuffer checkedOutput{standardOutput};
  StandardErrorSink standardError;
  // Standard error carries only the lines of failed streams, whose status
  // tells the rest, so its own failures go unreported.
  CheckedOutputBuffer errorOutput{standardError};
  std::optional<Cp852ToUtf8Buffer> shownOutput;
  std::optional<Cp852ToUtf8Buffer> shownErrors;
  std::streambuf* originalInputBuffer = nullptr;
  std::streambuf* originalOutputBuffer = nullptr;
  std::streambuf* originalErrorBuffer = nullptr;
};
