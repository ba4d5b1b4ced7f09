// How a run ends when one of its standard streams failed: a line on
// standard error names the reason, and a run that would have ended with
// success but lost output ends with status 2. Invalid input, and so a line
// whose read failed, keeps its status 1.
#pragma once

#include <iosfwd>
#include <optional>

// Each an errno value or a cause of stream_causes.h: the failed read of
// the line and the first output that failed, if any.
struct StreamFailures {
  std::optional<int> readError;
  std::optional<int> outputError;
};

int reportStreamFailures(int status, const StreamFailures& failures, std::ostream& errorOutput);
