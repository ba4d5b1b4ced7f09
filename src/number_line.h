// Reads one line, through its line feed as std::getline does, in memory of
// a fixed size whatever the line's length, and keeps only what std::stoi
// needs: the sign, no leading white space or zeros, and at most 11
// significant digits. std::stoi on what it keeps gives the same number, or
// raises the same exception, as on the whole line.
#pragma once

#include <iosfwd>
#include <string>

std::string readNumberLine(std::istream& input);
