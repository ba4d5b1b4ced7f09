/*
 * Builds the terminal's view of one dialogue, the answer 5 with its result 120, and drives a
 * session through it: up to the key wait, then past it to the end of the run.
 */
#include "terminal_dialogue.h"

#include <sys/wait.h>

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
  ASSERT_TRUE(session.waitForEchoOff());
}

bool stoppedBy(int status, int signalNumber) {
  return WIFSTOPPED(status) && WSTOPSIG(status) == signalNumber;
}

void pressKeyAndExpectCleanEnd(TerminalSession& session,
                               const termios& settingsAtTheEnd,
                               const std::string& key) {
  ASSERT_TRUE(session.waitForEchoOff());
  session.type(key);
  const int status = session.waitForEnd();
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // The 5 and CR LF in the middle are the terminal's echo of the typed line; the key leaves no
  // trace, since it comes with echo off.
  EXPECT_EQ(session.fullTranscript(), shownPrompt() + "5\r\n" + shownResultForFive());
  EXPECT_TRUE(sameSettings(session.settings(), settingsAtTheEnd));
  EXPECT_EQ(session.unreadInput(), 0);
}

termios withOtherEraseKey(termios settings) {
  // Backspace becomes DEL; DEL or some third key becomes backspace, so the result differs from
  // what was set.
  settings.c_cc[VERASE] = settings.c_cc[VERASE] == '\b' ? '\x7f' : '\b';
  return settings;
}

}  // namespace terminal
