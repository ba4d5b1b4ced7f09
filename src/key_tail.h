// How long the bytes of one key may take to arrive, counted from its first:
// the rest of an arrow key's escape sequence, the LF of a CR LF. Shared by
// the key wait on a terminal and the key of a pipe.
#pragma once

#include <chrono>

inline constexpr std::chrono::milliseconds keyTail{50};
