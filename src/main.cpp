#include <iostream>

#include "dialogue.h"
#include "platform.h"

int main() {
  prepareConsole();
  SystemPlatform platform{std::cin};
  return runFactorialDialogue(std::cin, std::cout, platform);
}
