// Reads one line, through its line feed as std::getline does, in memory of
// a fixed size whatever the line's length, and keeps only what std::stoi
// needs: the sign, no leading white space or zeros, and at most 11
// significant digits. std::stoi on what it keeps gives the same number, or
// raises the same exception, as on the whole line. The stream's buffer is
// then synced, so that a file gets back at once what was read past the
// line: a run that ends before its key leaves the next reader there.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>

// The line is taken in pieces of pieceSize - 1 bytes (getline keeps one for
// its terminating NUL); below 2 it is taken as 2, above the default as the
// default, so that the piece fits the reader's stack.
inline constexpr std::size_t smallestPieceSize = 2;
inline constexpr std::size_t defaultPieceSize = std::size_t{16} * 1024;

std::string readNumberLine(std::istream& input, std::size_t pieceSize = defaultPieceSize);
