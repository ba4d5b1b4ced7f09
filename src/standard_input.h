// std::cin's buffer for a run: it reads standard input in blocks through
// the system, so that it can wait where standard input was left in
// non-blocking mode, and give a file back what it read ahead and the run
// did not use, as head and the shell's read do.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <streambuf>

// Bytes of one key that may still be on their way, counted from its first:
// the rest of an arrow key's escape sequence, the LF of a CR LF.
inline constexpr std::chrono::milliseconds keyTail{50};

// Where the buffer's bytes come from: standard input, or a test's own.
class InputSource {
 public:
  InputSource() = default;
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;
  virtual ~InputSource() = default;

  // Up to `size` bytes, waiting until some are there; 0 at the end.
  virtual std::size_t read(char* bytes, std::size_t size) = 0;
  // Whether every byte is there already, as in a file.
  virtual bool holdsEveryByte() = 0;
  // Whether bytes are ready or arrive before `deadline`.
  virtual bool readyBefore(std::chrono::steady_clock::time_point deadline) = 0;
  // Moves the next reader's start back by `count` bytes; true if it did.
  virtual bool giveBack(std::size_t count) = 0;
};

// Standard input itself, for the whole program.
InputSource& standardInputSource();

class StandardInputBuffer final : public std::streambuf {
 public:
  explicit StandardInputBuffer(InputSource& source = standardInputSource());

  // The key of a pipe or a file: the byte after the line, waited for where
  // it has not come yet; nothing at the end of the input. A CR takes the
  // LF after it too, so that a Windows line end is one key: in a file
  // always, from a pipe when it is there or comes within the key's tail.
  // What was read past the key is then given back.
  void takeKey();

  // Where standard input is a file, the next program on it starts just
  // after what this run has taken.
  void giveBackUnread();

 protected:
  int_type underflow() override;
  // The same give-back, for whoever holds only the stream: a pipe keeps
  // its bytes, which is no failure.
  int sync() override;

 private:
  bool lineFeedFollows(bool everyByteThere);

  InputSource& source;
  std::unique_ptr<char[]> bytes;
};
