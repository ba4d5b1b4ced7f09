// What the terminal rows share of the dialogue: the texts as a terminal
// shows them, the way to the key wait, and a change that no key mode makes.
#pragma once

#include <termios.h>

#include <string>

#include "terminal_session.h"

namespace terminal {

// The title and the prompt, then the result for 5 and the closing notice,
// in UTF-8 with CR LF, as the terminal shows them.
std::string shownPrompt();
std::string shownResultForFive();

// Answers 5 and returns once the wait has taken its key mode.
void answerFiveAndReachKeyWait(TerminalSession& session);

// Whether waitpid's status is a stop by that signal.
bool stoppedBy(int status, int signalNumber);

// Once the wait is in its key mode, types the key: the run ends with
// status 0, nothing echoed or left unread, and the terminal with these
// settings.
void pressKeyAndExpectCleanEnd(TerminalSession& session,
                               const termios& settingsAtTheEnd,
                               const std::string& key = "x");

// The settings with the other of the two usual erase keys.
termios withOtherEraseKey(termios settings);

}  // namespace terminal
