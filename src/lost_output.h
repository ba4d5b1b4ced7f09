// How a run ends when standard output did not take all of its texts: one
// line on standard error names the reason, and a run that would have ended
// with success ends with status 2. Invalid input keeps its status 1.
#pragma once

#include <iosfwd>
#include <optional>

// outputError is an errno value or a cause of standard_handles.h.
int reportLostOutput(int status, std::optional<int> outputError, std::ostream& errorOutput);
