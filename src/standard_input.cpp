#include "standard_input.h"

#include "standard_handles.h"

namespace {

// Small enough for a console read on every Windows version.
constexpr std::size_t blockSize = std::size_t{16} * 1024;

class SystemStandardInput final : public InputSource {
 public:
  std::size_t read(char* bytes, std::size_t size) override {
    return readStandardInput(bytes, size).count;
  }
  bool holdsEveryByte() override { return standardInputKind() == StandardInputKind::file; }
  bool readyBefore(std::chrono::steady_clock::time_point deadline) override {
    return standardInputReadyBefore(deadline);
  }
  bool giveBack(std::size_t count) override { return giveBackToStandardInput(count); }
};

}  // namespace

InputSource& standardInputSource() {
  static SystemStandardInput standardInput;
  return standardInput;
}

// Not cleared first, which would cost more than the whole run: reads fill
// what is used.
StandardInputBuffer::StandardInputBuffer(InputSource& source)
    : source(source), bytes(new char[blockSize]) {}  // NOLINT(modernize-make-unique)

StandardInputBuffer::int_type StandardInputBuffer::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  const std::size_t count = source.read(bytes.get(), blockSize);
  if (count == 0) {
    return traits_type::eof();
  }
  setg(bytes.get(), bytes.get(), bytes.get() + count);
  return traits_type::to_int_type(*gptr());
}

int StandardInputBuffer::sync() {
  giveBackUnread();
  return 0;
}

void StandardInputBuffer::takeKey() {
  const bool everyByteThere = source.holdsEveryByte();
  if (sbumpc() == traits_type::to_int_type('\r') && lineFeedFollows(everyByteThere)) {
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
  return sgetc() == traits_type::to_int_type('\n');
}

void StandardInputBuffer::giveBackUnread() {
  const auto unread = static_cast<std::size_t>(egptr() - gptr());
  if (unread > 0 && source.giveBack(unread)) {
    setg(bytes.get(), bytes.get(), bytes.get());
  }
}
