// The built program with standard input from a pipe or a file: exact
// standard output, nothing on standard error, and the exit status.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

struct RunCase : NamedCase<RunCase> {
  std::string input;
  std::string output;
  int status;
};

class EndToEnd : public testing::TestWithParam<RunCase> {};

TEST_P(EndToEnd, WritesExactOutputAndStatus) {
  const ProgramRun run = runSilnia(GetParam().input);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(GetParam().output));
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.exitStatus, GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    EndToEnd,
    testing::Values(RunCase{{"Five"}, "5\n", expected::resultRun("5", "120"), 0},
                    RunCase{{"ThirtyThree"},
                            "33\n",
                            expected::resultRun("33", "8683317618811886495518194401280000000"),
                            0},
                    RunCase{{"ZeroWithoutLineFeed"}, "0", expected::resultRun("0", "1"), 0},
                    RunCase{
                        {"KeyAfterTheLine"}, "12\nq\n", expected::resultRun("12", "479001600"), 0},
                    RunCase{{"ThirtyFour"}, "34\n", expected::rangeErrorRun(), 0},
                    RunCase{{"BeyondInt"}, "2147483648\n", expected::rangeErrorRun(), 0},
                    RunCase{{"Letters"}, "abc\n", expected::invalidInputRun(), 1},
                    RunCase{{"EndOfInputAtOnce"}, "", expected::invalidInputRun(), 1}),
    caseName);

TEST(EndToEndWait, InvalidInputWaitsSixSecondsBeforeEnding) {
  const ProgramRun run = runSilnia("-\n");
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_GE(run.duration, std::chrono::milliseconds(6000));
}

// Three runs in a row on one file of three answers, as
// { silnia; silnia; silnia; } <answers: each run leaves the file just after
// its line and its key, so that the next run gets its own answer.
TEST(EndToEndSharedFile, EachRunInTurnGetsItsOwnAnswer) {
  const std::vector<ProgramRun> runs =
      runSilniaInTurnOnOneFile(withPlatformLineEnds("5\nk7\nk0\nk"), 3);
  const std::vector<std::string> expectedOutputs{expected::resultRun("5", "120"),
                                                 expected::resultRun("7", "5040"),
                                                 expected::resultRun("0", "1")};
  ASSERT_EQ(runs.size(), expectedOutputs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    EXPECT_EQ(runs[i].standardOutput, withPlatformLineEnds(expectedOutputs[i]));
    EXPECT_EQ(runs[i].standardError, "");
    EXPECT_EQ(runs[i].exitStatus, 0);
  }
}

#ifdef _WIN32
// The key wait runs the command interpreter in the working folder; on
// POSIX systems it runs no command at all.
TEST(EndToEndWorkingFolder, KeyWaitLeavesNoFileBehind) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("silnia-folder-" +
                       std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directory(folder);
  const ProgramRun run = runSilnia("5\n", RunSetup{folder.string()});
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  std::filesystem::remove_all(folder);
}
#endif

}  // namespace
