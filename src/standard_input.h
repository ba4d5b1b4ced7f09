// std::cin's buffer for a run: it reads standard input in blocks through
// the system, so that it can wait where standard input was left in
// non-blocking mode, and give a file back what it read ahead and the run
// did not use, as head and the shell's read do.
#pragma once

#include <cstddef>
#include <memory>
#include <streambuf>

class StandardInputBuffer final : public std::streambuf {
 public:
  StandardInputBuffer();

  // Where standard input is a file, the next program on it starts just
  // after what this run has taken.
  void giveBackUnread();

 protected:
  int_type underflow() override;

 private:
  std::unique_ptr<char[]> bytes;
};
