// What the program must write, spelled out here independently of the
// program's own literals: readable text with the escapes \n \033 \a, and the
// Polish letters turned into code page 852 by a byte table of this file.
#pragma once

#include <string>
#include <string_view>

namespace expected {

// UTF-8 text with the letters ą ę ć ł Ł Ą ś ż, as code page 852 bytes.
std::string cp852(std::string_view utf8Text);

// Program bytes as a UTF-8 terminal shows them: the letters in UTF-8, and
// carriage return before each line feed, as the terminal's output
// processing adds it.
std::string terminalForm(std::string_view programBytes);

std::string title();
std::string prompt();
std::string rangeError();
std::string resultLine(std::string_view number, std::string_view value);
std::string closingNotice();
std::string invalidInputError();

// Standard error after output was lost, with the reason given in UTF-8.
std::string lostOutputLine(std::string_view utf8Reason);
// Standard error after the line could not be read, likewise.
std::string readErrorLine(std::string_view utf8Reason);

// Everything a run writes, for each of its three endings.
std::string resultRun(std::string_view number, std::string_view value);
std::string rangeErrorRun();
std::string invalidInputRun();

}  // namespace expected
