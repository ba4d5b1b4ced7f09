/*
 * Builds the text a terminal shows at each stage of the dialogue and drives a session from the
 * prompt to the key wait.
 */
#include "terminal_dialogue.h"

#include <gtest/gtest.h>

#include "expected_output.h"

namespace terminal {

std::string shownPrompt() { return expected::terminalForm(expected::title() + expected::prompt()); }

std::string shownResultForFive() {
  return expected::terminalForm(expected::resultLine("5", "120") + expected::closingNotice());
}

void answerFiveAndReachKeyWait(TerminalSession& session) {
  ASSERT_TRUE(session.readUntil(shownPrompt()));
  session.type("5\n");
  ASSERT_TRUE(session.readUntil(shownResultForFive()));
  // Echo switched off is the sign that the key wait has begun.
  ASSERT_TRUE(session.waitForEchoOff());
}

termios withOtherEraseKey(termios settings) {
  settings.c_cc[VERASE] = settings.c_cc[VERASE] == '\b' ? '\x7f' : '\b';
  return settings;
}

}  // namespace terminal
