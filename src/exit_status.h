// The statuses a run ends with: the program's contract with its caller.
#pragma once

// A result or a range error, after the key wait.
constexpr int statusAfterAnswer = 0;
// A line without a number, after the six-second wait.
constexpr int statusAfterInvalidInput = 1;
// A result or a range error whose texts standard output did not all take.
constexpr int statusAfterLostOutput = 2;
