#include <iostream>

#include "dialogue.h"
#include "platform.h"
#include "standard_handles.h"
#include "standard_streams.h"

int main() {
  prepareConsole();
  StandardStreams streams;
  SystemPlatform platform{streams.input()};
  const int dialogueStatus = runFactorialDialogue(std::cin, std::cout, platform);
  // The one way out: returning from main ends the process through exit.
  return streams.endingStatus(dialogueStatus);
}
