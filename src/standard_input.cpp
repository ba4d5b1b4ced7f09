#include "standard_input.h"

#include "platform.h"

namespace {

constexpr std::size_t blockSize = std::size_t{64} * 1024;

}  // namespace

StandardInputBuffer::StandardInputBuffer() : bytes(blockSize) {}

StandardInputBuffer::int_type StandardInputBuffer::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  const std::size_t count = readStandardInput(bytes.data(), bytes.size());
  if (count == 0) {
    return traits_type::eof();
  }
  setg(bytes.data(), bytes.data(), bytes.data() + count);
  return traits_type::to_int_type(*gptr());
}

void StandardInputBuffer::giveBackUnread() {
  const auto unread = static_cast<std::size_t>(egptr() - gptr());
  if (unread > 0 && giveBackToStandardInput(unread)) {
    setg(bytes.data(), bytes.data(), bytes.data());
  }
}
