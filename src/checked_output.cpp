#include "checked_output.h"

#include <cerrno>

#include "standard_handles.h"

namespace {

// A failed call that left no cause still lost bytes.
constexpr int unknownError = EIO;

}  // namespace

CheckedOutputBuffer::CheckedOutputBuffer(std::FILE* file) : file(file) {}

void CheckedOutputBuffer::noteFailure() {
  if (!firstFailure) {
    const int error = writeError();
    firstFailure = error != 0 ? error : unknownError;
  }
}

void CheckedOutputBuffer::close() {
  if (file == nullptr) {
    return;
  }
  forgetWriteError();
  if (std::fclose(file) != 0) {
    noteFailure();
  }
  file = nullptr;
}

CheckedOutputBuffer::int_type CheckedOutputBuffer::overflow(int_type character) {
  if (traits_type::eq_int_type(character, traits_type::eof())) {
    return traits_type::not_eof(character);
  }
  if (file == nullptr) {
    return traits_type::eof();
  }
  forgetWriteError();
  if (std::fputc(traits_type::to_char_type(character), file) == EOF) {
    noteFailure();
    return traits_type::eof();
  }
  return character;
}

std::streamsize CheckedOutputBuffer::xsputn(const char_type* characters, std::streamsize count) {
  if (file == nullptr) {
    return 0;
  }
  forgetWriteError();
  const std::size_t written = std::fwrite(characters, 1, static_cast<std::size_t>(count), file);
  if (written != static_cast<std::size_t>(count)) {
    noteFailure();
  }
  return static_cast<std::streamsize>(written);
}

int CheckedOutputBuffer::sync() {
  // fflush(nullptr) would flush every stream of the process.
  if (file == nullptr) {
    return -1;
  }
  forgetWriteError();
  if (std::fflush(file) != 0) {
    noteFailure();
    return -1;
  }
  return 0;
}
