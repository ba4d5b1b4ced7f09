#include "lost_output.h"

#include <cstring>
#include <ostream>

#include "texts.h"

int reportLostOutput(int status, std::optional<int> outputError, std::ostream& errorOutput) {
  if (!outputError) {
    return status;
  }
  // If standard error fails too, there is nobody left to tell; the status
  // still says it.
  errorOutput << texts::lostOutputError << std::strerror(*outputError) << '\n' << std::flush;
  return status == 0 ? statusAfterLostOutput : status;
}
