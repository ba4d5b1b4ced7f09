#include <iostream>

#include "dialogue.h"
#include "platform.h"
#include "standard_streams.h"

int main() {
  // Lets std::cin read standard input in blocks. It gives std::cout a new
  // buffer, so it comes before the buffers of StandardStreams.
  std::ios_base::sync_with_stdio(false);
  prepareConsole();
  StandardStreams streams;
  SystemPlatform platform{streams};
  const int status = runFactorialDialogue(std::cin, std::cout, platform);
  return streams.endingStatus(status);
}
