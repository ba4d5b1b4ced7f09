// A Linux terminal shows UTF-8, not code page 852: this stream buffer turns
// every byte of the code page's upper half into its UTF-8 form and passes
// ASCII (colour sequences, bell, line feed) through unchanged.
#pragma once

#include <streambuf>

class Cp852ToUtf8Buffer final : public std::streambuf {
 public:
  explicit Cp852ToUtf8Buffer(std::streambuf& target);

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char_type* characters, std::streamsize count) override;
  int sync() override;

 private:
  std::streambuf& target;
};
