#include <iostream>

#include "dialogue.h"
#include "platform.h"

int main() {
  prepareConsole();
  SystemPlatform platform;
  return runFactorialDialogue(std::cin, std::cout, platform);
}
