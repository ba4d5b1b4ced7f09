// Reads one line, through its line feed as std::getline does, in memory of
// a fixed size whatever the line's length, and keeps only what std::stoi
// needs: the sign, no leading white space or zeros, and at most 11
// significant digits. std::stoi on what it keeps gives the same number, or
// raises the same exception, as on the whole line. The stream's buffer is
// then synced, so that a file gets back at once what was read past the
// line: a run that ends before its key leaves the next reader there.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>

// The line is taken in pieces of pieceSize - 1 bytes (getline keeps one for
// its terminating NUL); below 2 it is taken as 2, above the default as the
// default, so that the piece fits the reader's stack.
inline constexpr std::size_t smallestPieceSize = 2;
inline constexpr std::size_t defaultPieceSize = std::size_t{16} * 1024;

std::string readNumberLine(std::istream& input, std::size_t pieceSize = defaultPieceSize);

// The skip over a run of white space or zeros that the reader makes a few
// words at a time, named here for its tests. A test of eight bytes read as
// one word sets the high bit of the first byte not of the run's kind, and
// clears it in each byte before; its other bits mean nothing.
namespace byteRun {

using Word = std::uint64_t;
using StrayBytes = Word (*)(Word);

// The position of the first byte from `from` on that the test marks, or the
// text's size. Only the text's own bytes are read.
std::size_t skipUntilStray(StrayBytes stray, std::string_view text, std::size_t from);

}  // namespace byteRun
