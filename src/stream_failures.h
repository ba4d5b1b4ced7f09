// What failed on the standard streams of one run: the streams return it
// when the run ends, and the report of failed streams tells it.
#pragma once

#include <optional>

// Each an errno value or a cause of stream_causes.h: the failed read of
// the line and the first output that failed, if any.
struct StreamFailures {
  std::optional<int> readError;
  std::optional<int> outputError;
};
