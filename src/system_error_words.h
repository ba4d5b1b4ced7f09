// The words for a cause of a failed stream that the report names in no
// other way: the system's own, one implementation per platform
// (system_error_words-posix.cpp, system_error_words-win32.cpp).
#pragma once

#include <string>

std::string systemErrorWords(int cause);
