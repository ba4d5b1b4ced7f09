// Runs the built program as a user would from a script: standard input from
// a pipe, standard output and standard error captured.
#pragma once

#include <chrono>
#include <string>

struct ProgramRun {
  std::string standardOutput;
  std::string standardError;
  int exitStatus = -1;
  std::chrono::milliseconds duration{0};
};

// The silnia program that lies next to the running test program.
std::string silniaProgramPath();

// Runs that program.
ProgramRun runSilnia(const std::string& standardInput, const std::string& workingDirectory = "");

// The program's output as it leaves the runtime on this platform: on Windows
// text mode writes carriage return and line feed for each line feed.
std::string withPlatformLineEnds(const std::string& text);
