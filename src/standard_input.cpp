#include "standard_input.h"

#include <ios>

namespace {

// Small enough for a console read on every Windows version.
constexpr std::size_t blockSize = std::size_t{16} * 1024;

class SystemStandardInput final : public InputSource {
 public:
  InputRead read(char* bytes, std::size_t size) override { return readStandardInput(bytes, size); }
  bool holdsEveryByte() override { return standardInputKind() == StandardInputKind::file; }
  bool readyBefore(std::chrono::steady_clock::time_point deadline) override {
    return standardInputReadyBefore(deadline);
  }
  bool giveBack(std::size_t count) override { return giveBackToStandardInput(count); }
  bool readsPastTheLine() override { return standardInputReadsPastTheLine(); }
};

}  // namespace

InputSource& standardInputSource() {
  static SystemStandardInput standardInput;
  return standardInput;
}

// Not cleared first, which would cost more than the whole run: reads fill
// what is used.
StandardInputBuffer::StandardInputBuffer(InputSource& source)
    : source(source),
      readSize(source.readsPastTheLine() ? 1 : blockSize),
      bytes(new char[readSize]) {}  // NOLINT(modernize-make-unique)

// The buffer holds what was read, or nothing.
InputRead StandardInputBuffer::refill() {
  const InputRead read = source.read(bytes.get(), readSize);
  setg(bytes.get(), bytes.get(), bytes.get() + read.count);
  return read;
}

StandardInputBuffer::int_type StandardInputBuffer::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  const InputRead read = refill();
  if (read.count > 0) {
    return traits_type::to_int_type(*gptr());
  }
  if (read.error == 0) {
    return traits_type::eof();
  }
  // std::istream reads no more once it has caught this.
  failedRead = read.error;
  throw std::ios_base::failure("standard input cannot be read");
}

// The key's own reads: a failure there ends the wait as the end does.
bool StandardInputBuffer::keyByteThere() { return gptr() < egptr() || refill().count > 0; }

int StandardInputBuffer::sync() {
  giveBackUnread();
  return std::streambuf::sync();
}

void StandardInputBuffer::takeKey() {
  const bool everyByteThere = source.holdsEveryByte();
  if (keyByteThere() && sbumpc() == traits_type::to_int_type('\r') &&
      lineFeedFollows(everyByteThere)) {
    sbumpc();
  }
  giveBackUnread();
}

// Reads on for the LF only where that cannot hold the run up.
bool StandardInputBuffer::lineFeedFollows(bool everyByteThere) {
  if (gptr() == egptr() && !everyByteThere &&
      !source.readyBefore(std::chrono::steady_clock::now() + keyTail)) {
    return false;
  }
  return keyByteThere() && sgetc() == traits_type::to_int_type('\n');
}

void StandardInputBuffer::giveBackUnread() {
  const auto unread = static_cast<std::size_t>(egptr() - gptr());
  if (unread > 0 && source.giveBack(unread)) {
    setg(bytes.get(), bytes.get(), bytes.get());
  }
}
