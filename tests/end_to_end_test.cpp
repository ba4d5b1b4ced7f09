// The built program with standard input from a pipe or a file: exact
// standard output, nothing on standard error, the exit status, and where
// the key ends the run.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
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

// From a pipe the byte after the line stands for the key: the run ends as
// soon as it has come, while the input is still open; without it the run
// waits for the end of the input. The LF of a CR key is the key's where it
// comes within the key's tail, and is left for the next reader otherwise;
// its delay counts from the run's whole output, written before the key.
struct PipeKeyCase : NamedCase<PipeKeyCase> {
  std::string input;
  std::string laterInput;
  std::chrono::milliseconds laterInputDelay;
  std::chrono::milliseconds inputHeldOpen;
  bool endsWhileInputOpen;
  std::string inputLeft;
};

class EndToEndPipeKey : public testing::TestWithParam<PipeKeyCase> {};

TEST_P(EndToEndPipeKey, EndsOnTheByteAfterTheLineAndOnlyThen) {
  const std::string output = withPlatformLineEnds(expected::resultRun("5", "120"));
  RunSetup setup;
  setup.inputHeldOpen = GetParam().inputHeldOpen;
  setup.laterInput = GetParam().laterInput;
  setup.laterInputDelay = GetParam().laterInputDelay;
  setup.laterInputAfterOutput = output;
  const ProgramRun run = runSilnia(GetParam().input, setup);
  EXPECT_EQ(run.endedWhileInputOpen, GetParam().endsWhileInputOpen);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, output);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.inputLeft, GetParam().inputLeft);
}

using std::chrono_literals::operator""ms;

INSTANTIATE_TEST_SUITE_P(
    Cases,
    EndToEndPipeKey,
    testing::Values(
        PipeKeyCase{{"ByteAfterTheLine"}, "5\nq", "", 0ms, 10000ms, true, ""},
        PipeKeyCase{{"CrLfKeyAtOnce"}, "5\r\n\r\n", "", 0ms, 10000ms, true, ""},
        PipeKeyCase{{"LineFeedOfACrKeyWithinItsTail"}, "5\n\r", "\n", 10ms, 10000ms, true, ""},
        PipeKeyCase{
            {"LineFeedOfACrKeyLongAfterItsTail"}, "5\n\r", "\n", 500ms, 10000ms, true, "\n"},
        PipeKeyCase{{"NoByteAfterTheLine"}, "5\n", "", 0ms, 1000ms, false, ""}),
    caseName);

// Runs in a row on one file of answers, as { silnia; silnia; } <answers:
// each run leaves the file just after its line and its key, so that the
// next run gets its own answer. A CR LF key is one key, also where a
// 16 KiB block of the file ends before it or inside it.
struct SharedFileCase : NamedCase<SharedFileCase> {
  std::string contents;
  std::vector<std::pair<std::string, std::string>> answers;  // number, factorial
};

class EndToEndSharedFile : public testing::TestWithParam<SharedFileCase> {};

TEST_P(EndToEndSharedFile, EachRunInTurnGetsItsOwnAnswer) {
  const std::vector<ProgramRun> runs =
      runSilniaInTurnOnOneFile(GetParam().contents, static_cast<int>(GetParam().answers.size()));
  ASSERT_EQ(runs.size(), GetParam().answers.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE("run " + std::to_string(i + 1));
    const auto& [number, factorial] = GetParam().answers[i];
    EXPECT_EQ(runs[i].standardOutput, withPlatformLineEnds(expected::resultRun(number, factorial)));
    EXPECT_EQ(runs[i].standardError, "");
    EXPECT_EQ(runs[i].exitStatus, 0);
  }
}

const std::string blockOfZeros(std::size_t{16} * 1024 - 3, '0');

INSTANTIATE_TEST_SUITE_P(Cases,
                         EndToEndSharedFile,
                         testing::Values(SharedFileCase{{"LetterKeys"},
                                                        withPlatformLineEnds("5\nk7\nk0\nk"),
                                                        {{"5", "120"}, {"7", "5040"}, {"0", "1"}}},
                                         SharedFileCase{{"LfKeys"},
                                                        "5\n\n7\n\n0\n\n",
                                                        {{"5", "120"}, {"7", "5040"}, {"0", "1"}}},
                                         SharedFileCase{{"CrLfKeys"},
                                                        "5\r\n\r\n7\r\n\r\n0\r\n\r\n",
                                                        {{"5", "120"}, {"7", "5040"}, {"0", "1"}}},
                                         SharedFileCase{{"LineEndsAtTheBlockEndBeforeItsCrLfKey"},
                                                        blockOfZeros + "5\r\n" + "\r\n7\r\n\r\n",
                                                        {{"5", "120"}, {"7", "5040"}}},
                                         SharedFileCase{{"CrLfKeySplitByTheBlockEnd"},
                                                        blockOfZeros + "5\n" + "\r" + "\n7\n\n",
                                                        {{"5", "120"}, {"7", "5040"}}}),
                         caseName);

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
