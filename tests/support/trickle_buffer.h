// Serves a text to an input stream a few bytes per refill, so that a reader
// that scans its stream buffer in blocks meets a block's end anywhere.
#pragma once

#include <algorithm>
#include <cstddef>
#include <istream>
#include <streambuf>
#include <string>
#include <utility>

class TrickleBuffer final : public std::streambuf {
 public:
  TrickleBuffer(std::string text, std::size_t bytesPerRefill)
      : text(std::move(text)), bytesPerRefill(bytesPerRefill) {}

 protected:
  int_type underflow() override {
    if (served >= text.size()) {
      return traits_type::eof();
    }
    const std::size_t count = std::min(bytesPerRefill, text.size() - served);
    char* begin = text.data() + served;
    setg(begin, begin, begin + count);
    served += count;
    return traits_type::to_int_type(*begin);
  }

 private:
  std::string text;
  std::size_t bytesPerRefill;
  std::size_t served = 0;
};

// The refill sizes every in-process reading test goes through.
inline constexpr std::size_t fewestBytesPerRefill = 1;
inline constexpr std::size_t mostBytesPerRefill = 7;

// Calls read(input, bytesPerRefill) with a stream of the text at each of
// those sizes.
template <typename Read>
void atEveryRefillSize(const std::string& text, Read read) {
  for (std::size_t bytes = fewestBytesPerRefill; bytes <= mostBytesPerRefill; ++bytes) {
    TrickleBuffer trickle{text, bytes};
    std::istream input{&trickle};
    read(input, bytes);
  }
}
