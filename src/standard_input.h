// std::cin's buffer for a run: it reads standard input in blocks through
// the system, so that it can wait where standard input was left in
// non-blocking mode, and give a file back what it read ahead and the run
// did not use, as head and the shell's read do.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <streambuf>

#include "key_tail.h"
#include "standard_handles.h"

// Where the buffer's bytes come from: standard input, or a test's own.
class InputSource {
 public:
  InputSource() = default;
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;
  virtual ~InputSource() = default;

  // Up to `size` bytes, waiting until some are there; none at the end or
  // after a failure, whose errno it gives.
  virtual InputRead read(char* bytes, std::size_t size) = 0;
  // Whether every byte is there already, as in a file.
  virtual bool holdsEveryByte() = 0;
  // Whether bytes are ready or arrive before `deadline`.
  virtual bool readyBefore(std::chrono::steady_clock::time_point deadline) = 0;
  // Moves the next reader's start back by `count` bytes; true if it did.
  virtual bool giveBack(std::size_t count) = 0;
  // Whether a read may hand over more than the line, and what follows it
  // then cannot be given back.
  virtual bool readsPastTheLine() { return false; }
};

// Standard input itself, for the whole program.
InputSource& standardInputSource();

class StandardInputBuffer final : public std::streambuf {
 public:
  explicit StandardInputBuffer(InputSource& source = standardInputSource());

  // The key of a pipe or a file: the byte after the line, waited for where
  // it has not come yet; nothing at the end of the input, or where the read
  // fails, since the run has its answer already. A CR takes the LF after it
  // too, so that a Windows line end is one key: in a file always, from a
  // pipe when it is there or comes within the key's tail. What was read
  // past the key is then given back.
  void takeKey();

  // Where standard input is a file, the next program on it starts just
  // after what this run has taken.
  void giveBackUnread();

  // The errno of the read that failed before the key, if one did.
  [[nodiscard]] std::optional<int> readError() const { return failedRead; }

 protected:
  // After a failed read, throws std::ios_base::failure, which std::istream
  // turns into badbit, as it does for a file whose read fails: the line is
  // then not whole, and the end of the input would pass it as whole.
  int_type underflow() override;
  // The same give-back, for whoever holds only the stream: a pipe keeps
  // its bytes, which is no failure.
  int sync() override;

 private:
  InputRead refill();
  bool keyByteThere();
  bool lineFeedFollows(bool everyByteThere);

  InputSource& source;
  // One byte where a read may take more than the line: what follows it
  // stays in the terminal for the key wait and the next reader.
  std::size_t readSize;
  std::unique_ptr<char[]> bytes;
  std::optional<int> failedRead;
};
