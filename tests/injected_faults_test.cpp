// Calls of the program's own that fail on the way, made to fail by strace:
// each failure is named by its own cause, and one at the key is none of
// the run's.
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

#include "emulation.h"
#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

struct OutputFaultCase : NamedCase<OutputFaultCase> {
  StandardOutput output;
  bool outputFullAndNonBlocking;
  std::vector<std::string> injections;
  std::string reason;  // in UTF-8
};

class OutputFault : public testing::TestWithParam<OutputFaultCase> {};

TEST_P(OutputFault, IsNamedByItsOwnCause) {
  RunSetup setup;
  setup.output = GetParam().output;
  setup.outputFullAndNonBlocking = GetParam().outputFullAndNonBlocking;
  setup.inputDelay = 1500ms;
  setup.injections = GetParam().injections;
  const ProgramRun run = runSilnia("5\nk", setup);
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(run.standardError, expected::lostOutputLine(GetParam().reason));
}

// A pipe left full and non-blocking, which the test reads only once the
// input is written: each write finds no room, and each wait for room
// fails; aarch64 has no poll call, only ppoll. A write to a file that
// takes nothing and names no cause has still lost bytes. EBADF on a file
// open for writing is the closed output's; only a file open for reading
// alone is named read-only.
INSTANTIATE_TEST_SUITE_P(Cases,
                         OutputFault,
                         testing::Values(OutputFaultCase{{"WaitForRoomFails"},
                                                         StandardOutput::pipe,
                                                         true,
                                                         {"poll,ppoll:error=ENOMEM"},
                                                         "brak pamięci"},
                                         OutputFaultCase{{"WriteToAFileTakesNothing"},
                                                         StandardOutput::file,
                                                         false,
                                                         {"write:retval=0:when=1"},
                                                         "błąd wejścia/wyjścia"},
                                         OutputFaultCase{{"WriteOpenForWritingRefused"},
                                                         StandardOutput::file,
                                                         false,
                                                         {"write:error=EBADF:when=1"},
                                                         "standardowe wyjście jest zamknięte"}),
                         caseName);

struct ReadFaultCase : NamedCase<ReadFaultCase> {
  std::string contents;  // of the input file
  std::vector<std::string> injections;
  std::string output;
  std::string standardError;
  int status;
  std::string inputLeft;
};

class FileReadFault : public testing::TestWithParam<ReadFaultCase> {};

TEST_P(FileReadFault, EndsAsTheReadsCauseWants) {
  RunSetup setup;
  setup.injections = GetParam().injections;
  const ProgramRun run = runSilniaOnFile(GetParam().contents, setup);
  EXPECT_EQ(run.standardOutput, GetParam().output);
  EXPECT_EQ(run.standardError, GetParam().standardError);
  EXPECT_EQ(run.exitStatus, GetParam().status);
  EXPECT_EQ(run.inputLeft, GetParam().inputLeft);
}

// The reads counted are those of the input file: the first takes all of a
// short file and the first 16 KiB of a long one; the key is read afresh.
const std::string blockOfZeros(std::size_t{16} * 1024, '0');

INSTANTIATE_TEST_SUITE_P(
    Cases,
    FileReadFault,
    testing::Values(ReadFaultCase{{"LineReadFails"},
                                  "5\nk",
                                  {"read:error=EIO:when=1"},
                                  expected::invalidInputRun(),
                                  expected::readErrorLine("błąd wejścia/wyjścia"),
                                  1,
                                  "5\nk"},
                    ReadFaultCase{{"LineReadFailsAfterAPartThatLooksLikeANumber"},
                                  blockOfZeros + "7\nk",
                                  {"read:error=EIO:when=2"},
                                  expected::invalidInputRun(),
                                  expected::readErrorLine("błąd wejścia/wyjścia"),
                                  1,
                                  "7\nk"},
                    ReadFaultCase{{"LineNotReadyAndItsWaitFails"},
                                  "5\nk",
                                  {"read:error=EAGAIN:when=1", "poll,ppoll:error=ENOMEM"},
                                  expected::invalidInputRun(),
                                  expected::readErrorLine("brak pamięci"),
                                  1,
                                  "5\nk"},
                    // The give-back after the line fails, so that the CR of
                    // the key is the last byte of the first read; a file's
                    // LF after it is read at once, with no wait that could
                    // fail.
                    ReadFaultCase{{"LineFeedOfAFileKeyPastTheFirstRead"},
                                  std::string(16381, '0') + "5\n\r\n7\n",
                                  {"lseek,?_llseek:error=EIO:when=1", "poll,ppoll:error=ENOMEM"},
                                  expected::resultRun("5", "120"),
                                  "",
                                  0,
                                  "7\n"},
                    ReadFaultCase{{"KeyReadFails"},
                                  "5\nk7\n",
                                  {"read:error=EIO:when=2"},
                                  expected::resultRun("5", "120"),
                                  "",
                                  0,
                                  "k7\n"}),
    caseName);

struct PipeFaultCase : NamedCase<PipeFaultCase> {
  std::string input;
  std::string laterInput;  // 500 ms after the whole output
  std::vector<std::string> injections;
  bool endsWhileInputOpen;
  std::string inputLeft;
  // A pipe has no path to name to strace, so an injection into a call that
  // an emulator makes for itself too (lseek, as it loads the program)
  // would hit the emulator.
  bool emulatorMakesTheCallToo = false;
};

class PipeKeyFault : public testing::TestWithParam<PipeFaultCase> {};

TEST_P(PipeKeyFault, EndsTheRunOnTheBytesItHas) {
  if (GetParam().emulatorMakesTheCallToo && !testEmulator().empty()) {
    GTEST_SKIP() << "under an emulator, strace injects into its own host calls";
  }
  const std::string output = expected::resultRun("5", "120");
  RunSetup setup;
  setup.inputHeldOpen = 10s;
  setup.laterInput = GetParam().laterInput;
  setup.laterInputDelay = 500ms;
  setup.laterInputAfterOutput = output;
  setup.injections = GetParam().injections;
  const ProgramRun run = runSilnia(GetParam().input, setup);
  EXPECT_EQ(run.endedWhileInputOpen, GetParam().endsWhileInputOpen);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, output);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.inputLeft, GetParam().inputLeft);
}

// The wait for the LF of a CR key fails, or is interrupted and returns
// past the key's 50 ms tail: the CR alone is the key, and the late LF is
// left for the next reader. A pipe whose seek seems to work still cannot
// take back what was read past the line, which is kept for the key.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    PipeKeyFault,
    testing::Values(
        PipeFaultCase{{"KeyTailWaitFails"}, "5\n\r", "\n", {"poll,ppoll:error=ENOMEM"}, true, "\n"},
        PipeFaultCase{{"KeyTailWaitInterruptedPastItsEnd"},
                      "5\n\r",
                      "\n",
                      {"poll,ppoll:error=EINTR:delay_exit=100000:when=1"},
                      true,
                      "\n"},
        PipeFaultCase{{"PipeWhoseSeekSeemsToWork"},
                      "5\nk7\n",
                      "",
                      {"lseek,?_llseek:retval=0"},
                      true,
                      "",
                      true}),
    caseName);

TEST(ClosedInput, IsNamedAsTheInputsOwn) {
  if (!testEmulator().empty()) {
    GTEST_SKIP() << "under an emulator, its own files take the descriptor left closed";
  }
  RunSetup setup;
  setup.inputClosed = true;
  const ProgramRun run = runSilnia("", setup);
  EXPECT_EQ(run.standardOutput, expected::invalidInputRun());
  EXPECT_EQ(run.standardError, expected::readErrorLine("standardowe wejście jest zamknięte"));
  EXPECT_EQ(run.exitStatus, 1);
}

// read(2) lists EISDIR, which gets a Polish name as every listed cause.
TEST(DirectoryInput, IsNamedInPolish) {
  const ProgramRun run = runSilniaOnPath("/");
  EXPECT_EQ(run.standardOutput, expected::invalidInputRun());
  EXPECT_EQ(run.standardError, expected::readErrorLine("standardowe wejście jest katalogiem"));
  EXPECT_EQ(run.exitStatus, 1);
}

}  // namespace
