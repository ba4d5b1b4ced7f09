/*
 * Runs one conversation from prompt to exit status. The line read is converted with std::stoi, and
 * the outcome picks the ending: a number or a range error waits for a key, while a line without a
 * number sleeps for a fixed time and returns a different status.
 */
#include "dialogue.h"

#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>

#include "exit_status.h"
#include "number_line.h"
#include "texts.h"
#include "uint128.h"

namespace {

constexpr int gornyZakres = 33;
constexpr unsigned invalidInputPauseMilliseconds = 6000;

void writeRangeError(std::ostream& output) {
  output << texts::rangeErrorHead << gornyZakres << texts::rangeErrorTail << std::endl;
}

void writeResultLine(std::ostream& output, int liczbaInteger) {
  Uint128 silniaWynik{1};
  // For 0 the loop does not run and the result stays 1. The caller's range check keeps the number
  // at 33 or less, and 33!, about 8.7e36, fits in 128 bits.
  for (int licznik = 1; licznik <= liczbaInteger; ++licznik) {
    silniaWynik *= static_cast<std::uint32_t>(licznik);
  }
  output << texts::resultLineHead << liczbaInteger << texts::resultLineMiddle << silniaWynik
         << texts::resultLineTail;
}

int closeAfterKeyPress(std::ostream& output, DialoguePlatform& platform) {
  // The flush of std::endl sends out the notice and any text before it, so the user sees them
  // before the wait begins.
  output << texts::closingNotice << std::endl;
  platform.waitForKeyPress();
  return statusAfterAnswer;
}

int closeAfterInvalidInput(std::ostream& output, DialoguePlatform& platform) {
  output << texts::invalidInputError << std::endl;
  output << texts::closingNotice << std::endl;
  platform.sleepMilliseconds(invalidInputPauseMilliseconds);
  return statusAfterInvalidInput;
}

}  // namespace

int runFactorialDialogue(std::istream& input, std::ostream& output, DialoguePlatform& platform) {
  output << texts::title << texts::prompt;

  // What the conversion needs of the line, however long the line is.
  const std::string liczbaString = readNumberLine(input);
  // A line whose read failed is not whole: its number cannot be trusted.
  if (input.bad()) {
    return closeAfterInvalidInput(output, platform);
  }

  int liczbaInteger = 0;
  try {
    // Text after the digits is ignored, so "5abc" counts as 5; an empty line raises
    // invalid_argument.
    liczbaInteger = std::stoi(liczbaString);
  } catch (const std::invalid_argument&) {
    return closeAfterInvalidInput(output, platform);
  } catch (const std::out_of_range&) {
    // Beyond 32 bits is outside the accepted range too.
    writeRangeError(output);
    return closeAfterKeyPress(output, platform);
  }

  if (liczbaInteger > gornyZakres || liczbaInteger < 0) {
    writeRangeError(output);
  } else {
    writeResultLine(output, liczbaInteger);
  }
  return closeAfterKeyPress(output, platform);
}
