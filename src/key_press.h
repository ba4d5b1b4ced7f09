// One key press as a terminal sends it: one byte, one UTF-8 character (its
// lead byte says how many bytes follow), or one escape sequence: ESC [
// and parameters up to a final byte, ESC O and one byte, or ESC and one
// byte (Alt with a key). Fed byte by byte, it says when the key is whole,
// so that the bytes typed after it stay for the next reader.
#pragma once

class KeyPress {
 public:
  // Takes the next byte of the key; true once the key is whole. A byte
  // that cannot continue an unfinished key ends it and is taken with it,
  // since a terminal cannot take a byte back.
  bool take(unsigned char byte);

  [[nodiscard]] bool whole() const { return state == State::whole; }
  [[nodiscard]] bool begun() const { return state != State::empty; }

 private:
  enum class State { empty, character, escape, controlSequence, singleShift, whole };

  void takeFirst(unsigned char byte);

  State state = State::empty;
  int continuationBytesLeft = 0;
};
