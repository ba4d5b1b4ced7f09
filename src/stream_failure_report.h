// How a run ends when one of its standard streams failed: a line on
// standard error names the reason, and a run that would have ended with
// success but lost output ends with status 2. Invalid input, and so a line
// whose read failed, keeps its status 1.
#pragma once

#include <iosfwd>

#include "stream_failures.h"

int reportStreamFailures(int status, const StreamFailures& failures, std::ostream& errorOutput);
