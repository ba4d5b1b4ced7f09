// Standard output as a stream buffer that holds the bytes itself and hands
// them to a sink, noticing every byte the sink does not take, up to the
// close: the run must not report success after output was lost.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <streambuf>

#include "standard_handles.h"

// Where the buffer's bytes go: standard output, or a test's own.
class OutputSink {
 public:
  OutputSink() = default;
  OutputSink(const OutputSink&) = delete;
  OutputSink& operator=(const OutputSink&) = delete;
  virtual ~OutputSink() = default;

  // Takes every byte, or fewer and names the cause (an errno value).
  virtual OutputWritten write(const char* bytes, std::size_t count) = 0;
  // 0, or the errno of a failure that the system reports only at the close.
  virtual int close() = 0;
};

// The program's standard output.
class StandardOutputSink final : public OutputSink {
 public:
  OutputWritten write(const char* bytes, std::size_t count) override {
    return writeStandardOutput(bytes, count);
  }
  int close() override { return closeStandardOutput(); }
};

// The program's standard error, waited on as standard output is; it stays
// open.
class StandardErrorSink final : public OutputSink {
 public:
  OutputWritten write(const char* bytes, std::size_t count) override {
    return writeStandardError(bytes, count);
  }
  int close() override { return 0; }
};

class CheckedOutputBuffer final : public std::streambuf {
 public:
  // A piece this long or longer goes to the sink in one write of its own.
  static constexpr std::size_t capacity = 4096;

  explicit CheckedOutputBuffer(OutputSink& sink);

  // Writes what is held and closes the sink. A closed buffer refuses every
  // byte.
  void close();

  // The errno of the first write or close that failed, if any did.
  [[nodiscard]] std::optional<int> firstError() const { return firstFailure; }

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char_type* characters, std::streamsize count) override;
  int sync() override;

 private:
  bool writeHeld();
  std::size_t writeOut(const char* bytes, std::size_t count);
  void noteFailure(int error);

  OutputSink& sink;
  std::array<char, capacity> held{};
  std::optional<int> firstFailure;
  bool closed = false;
};
