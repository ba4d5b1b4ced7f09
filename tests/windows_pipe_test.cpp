// What only Windows pipes made by a Windows parent show: a line in a
// message longer than a read, and standard input left non-blocking
// (PIPE_NOWAIT) by the parent.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

// `5`, blanks and CR LF, then the key's CR LF, all in one message.
std::string messageOfLength(std::size_t length) {
  return "5" + std::string(length - 5, ' ') + "\r\n\r\n";
}

struct MessageCase : NamedCase<MessageCase> {
  std::size_t length;
};

class MessagePipeInput : public testing::TestWithParam<MessageCase> {};

TEST_P(MessagePipeInput, ReadsTheLineAndTheKeyOfOneLongMessage) {
  RunSetup setup;
  setup.inputMessages = true;
  setup.inputHeldOpen = 10s;
  const ProgramRun run = runSilnia(messageOfLength(GetParam().length), setup);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(expected::resultRun("5", "120")));
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(run.endedWhileInputOpen);
  EXPECT_EQ(run.inputLeft, "");
}

// One byte more than a read of the program's takes, and more than two.
INSTANTIATE_TEST_SUITE_P(Cases,
                         MessagePipeInput,
                         testing::Values(MessageCase{{"OneByteBeyondARead"}, 16385},
                                         MessageCase{{"BeyondTwoReads"}, 40000}),
                         caseName);

// The late part comes 300 ms after the output named, counted from a known
// point of the run: the prompt, or the whole output before the key.
struct NonBlockingInputCase : NamedCase<NonBlockingInputCase> {
  std::string input;
  std::string laterInput;
  std::string laterInputAfterOutput;
};

class NonBlockingInput : public testing::TestWithParam<NonBlockingInputCase> {};

TEST_P(NonBlockingInput, WaitsForTheLineAndTheKey) {
  RunSetup setup;
  setup.inputNonBlocking = true;
  setup.inputHeldOpen = 10s;
  setup.laterInput = GetParam().laterInput;
  setup.laterInputDelay = 300ms;
  setup.laterInputAfterOutput = withPlatformLineEnds(GetParam().laterInputAfterOutput);
  const ProgramRun run = runSilnia(GetParam().input, setup);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(expected::resultRun("5", "120")));
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(run.endedWhileInputOpen);
  EXPECT_EQ(run.inputLeft, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    NonBlockingInput,
    testing::Values(
        NonBlockingInputCase{{"LateLine"}, "", "5\nq", expected::title() + expected::prompt()},
        NonBlockingInputCase{{"LateKey"}, "5\n", "q", expected::resultRun("5", "120")},
        NonBlockingInputCase{{"LateCrLfKey"}, "5\r\n", "\r\n", expected::resultRun("5", "120")}),
    caseName);

}  // namespace
