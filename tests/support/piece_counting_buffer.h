// A stream buffer without a buffer of its own, that counts the calls that
// reach it: a text that arrives in one piece would leave in one write.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>

class PieceCountingBuffer final : public std::streambuf {
 public:
  std::string received;
  int pieces = 0;

 protected:
  std::streamsize xsputn(const char_type* characters, std::streamsize count) override {
    ++pieces;
    received.append(characters, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type character) override {
    ++pieces;
    received.push_back(traits_type::to_char_type(character));
    return character;
  }
};
