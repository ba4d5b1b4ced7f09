#include "system_error_words.h"

#include <cstring>

// Every cause here is an errno value.
std::string systemErrorWords(int cause) { return std::strerror(cause); }
