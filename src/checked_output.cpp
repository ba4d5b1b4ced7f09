#include "checked_output.h"

#include <algorithm>
#include <cerrno>

namespace {

// A failed call that left no cause still lost bytes.
constexpr int unknownError = EIO;

}  // namespace

// The put area starts empty; the first byte sets it up (writeHeld).
CheckedOutputBuffer::CheckedOutputBuffer(OutputSink& sink) : sink(sink) {}

void CheckedOutputBuffer::noteFailure(int error) {
  if (!firstFailure) {
    firstFailure = error != 0 ? error : unknownError;
  }
}

std::size_t CheckedOutputBuffer::writeOut(const char* bytes, std::size_t count) {
  const OutputWritten written = sink.write(bytes, count);
  if (written.taken < count) {
    noteFailure(written.error);
  }
  return written.taken;
}

// What the sink does not take is lost either way; the buffer starts empty.
bool CheckedOutputBuffer::writeHeld() {
  const auto count = static_cast<std::size_t>(pptr() - pbase());
  setp(held.data(), held.data() + held.size());
  return count == 0 || writeOut(held.data(), count) == count;
}

void CheckedOutputBuffer::close() {
  if (closed) {
    return;
  }
  writeHeld();
  closed = true;
  setp(nullptr, nullptr);
  if (const int error = sink.close(); error != 0) {
    noteFailure(error);
  }
}

CheckedOutputBuffer::int_type CheckedOutputBuffer::overflow(int_type character) {
  if (closed || !writeHeld()) {
    return traits_type::eof();
  }
  if (traits_type::eq_int_type(character, traits_type::eof())) {
    return traits_type::not_eof(character);
  }
  return sputc(traits_type::to_char_type(character));
}

// The count is what the buffer holds or the sink took, never more.
std::streamsize CheckedOutputBuffer::xsputn(const char_type* characters, std::streamsize count) {
  if (closed) {
    return 0;
  }
  if (count > epptr() - pptr() && !writeHeld()) {
    return 0;
  }
  if (static_cast<std::size_t>(count) >= capacity) {
    return static_cast<std::streamsize>(writeOut(characters, static_cast<std::size_t>(count)));
  }
  std::copy_n(characters, count, pptr());
  pbump(static_cast<int>(count));
  return count;
}

int CheckedOutputBuffer::sync() { return !closed && writeHeld() ? 0 : -1; }
