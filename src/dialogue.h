// The whole conversation with the user: title, prompt, one line, then the
// factorial, the range error or the invalid-input error, the closing notice
// and the wait. A line whose read failed (badbit) ends as one without a
// number. Returns the exit status.
#pragma once

#include <iosfwd>

#include "dialogue_platform.h"

int runFactorialDialogue(std::istream& input, std::ostream& output, DialoguePlatform& platform);
