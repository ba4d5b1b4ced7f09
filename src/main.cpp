#include <iostream>

#include "dialogue.h"
#include "platform.h"
#include "standard_streams.h"
#include "stream_failure_report.h"

int main() {
  StandardStreams streams;
  SystemPlatform platform{streams.input()};
  const int status = runFactorialDialogue(std::cin, std::cout, platform);
  // The one way out: returning from main ends the process through exit.
  return reportStreamFailures(status, streams.finish(), std::cerr);
}
