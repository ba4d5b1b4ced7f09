// What only Windows pipes and handles made by a Windows parent show: a line
// in a message longer than a read, empty messages, standard input, output
// and error left non-blocking (PIPE_NOWAIT) by the parent, a run on a file
// of answers ended after its line, before its key, and the names of the
// Windows errors of reads and writes.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"
#include "stream_failure_report.h"
#include "windows_error_causes.h"
#include "windows_process.h"
#include "windows_socket.h"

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

std::vector<NonBlockingInputCase> lateInputCases() {
  return {NonBlockingInputCase{{"LateLine"}, "", "5\nq", expected::title() + expected::prompt()},
          NonBlockingInputCase{{"LateKey"}, "5\n", "q", expected::resultRun("5", "120")},
          NonBlockingInputCase{{"LateCrLfKey"}, "5\r\n", "\r\n", expected::resultRun("5", "120")}};
}

INSTANTIATE_TEST_SUITE_P(Cases, NonBlockingInput, testing::ValuesIn(lateInputCases()), caseName);

// A mailslot whose read timeout is 0 finds nothing at once while no
// message is there, and is waited on as a non-blocking pipe is.
class MailslotInput : public testing::TestWithParam<NonBlockingInputCase> {};

TEST_P(MailslotInput, WaitsForTheLineAndTheKey) {
  RunSetup setup;
  setup.inputMailslot = true;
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

INSTANTIATE_TEST_SUITE_P(Cases, MailslotInput, testing::ValuesIn(lateInputCases()), caseName);

// An empty message is no end of the input, and no key: the line and the key
// are read on from the messages after it.
struct EmptyMessageCase : NamedCase<EmptyMessageCase> {
  std::string input;
  std::vector<std::string> messages;
  bool nonBlocking;
  std::string output;
};

class EmptyMessage : public testing::TestWithParam<EmptyMessageCase> {};

TEST_P(EmptyMessage, EndsNeitherTheLineNorTheKeyWait) {
  RunSetup setup;
  setup.inputMessages = true;
  setup.messages = GetParam().messages;
  setup.inputNonBlocking = GetParam().nonBlocking;
  setup.inputHeldOpen = 10s;
  const ProgramRun run = runSilnia(GetParam().input, setup);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(GetParam().output));
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(run.endedWhileInputOpen);
  EXPECT_EQ(run.inputLeft, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    EmptyMessage,
    testing::Values(
        EmptyMessageCase{{"InsideTheLine"},
                         "1",
                         {"", "2\n", "q"},
                         false,
                         expected::resultRun("12", "479001600")},
        EmptyMessageCase{{"First"}, "", {"", "5\n", "q"}, false, expected::resultRun("5", "120")},
        EmptyMessageCase{{"AsTheKey"}, "5\n", {"", "q"}, false, expected::resultRun("5", "120")},
        EmptyMessageCase{{"InsideTheLineNonBlocking"},
                         "1",
                         {"", "2\n", "q"},
                         true,
                         expected::resultRun("12", "479001600")},
        EmptyMessageCase{
            {"AsTheKeyNonBlocking"}, "5\n", {"", "q"}, true, expected::resultRun("5", "120")}),
    caseName);

// The writer's close after an empty message still ends the input, on a
// blocking pipe and on a non-blocking one: the line is whole, and the key
// wait ends. A run that waited on is ended at 10 s.
class EmptyMessageThenTheWritersClose : public testing::TestWithParam<bool> {};

TEST_P(EmptyMessageThenTheWritersClose, EndsTheInput) {
  RunSetup setup;
  setup.inputMessages = true;
  setup.messages = {""};
  setup.inputNonBlocking = GetParam();
  setup.runLimit = 10s;
  const ProgramRun run = runSilnia("5", setup);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(expected::resultRun("5", "120")));
  EXPECT_EQ(run.standardError, "");
}

INSTANTIATE_TEST_SUITE_P(Modes,
                         EmptyMessageThenTheWritersClose,
                         testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& mode) {
                           return mode.param ? "NonBlocking" : "Blocking";
                         });

// A handle that cannot be asked about its pipe, here one without the right
// to read attributes, cannot tell an empty message from the end: there its
// 0 bytes end the input, and the line ends at the empty message.
TEST(EmptyMessageOnAnUnqueriableHandle, EndsTheLine) {
  RunSetup setup;
  setup.inputMessages = true;
  setup.messages = {"", "2\n", "q"};
  setup.inputWithoutReadAttributes = true;
  setup.inputHeldOpen = 10s;
  const ProgramRun run = runSilnia("1", setup);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(expected::resultRun("1", "1")));
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(run.endedWhileInputOpen);
}

// Each read of a message pipe takes one message at most, so each run on a
// shared one takes its own answer and key; a byte pipe gives the first
// run all that is there, and the next one finds the end.
struct SharedPipeCase : NamedCase<SharedPipeCase> {
  bool messageMode;
  std::string secondOutput;
  int secondStatus;
};

class SharedPipe : public testing::TestWithParam<SharedPipeCase> {};

TEST_P(SharedPipe, FeedsTheRunsInTurn) {
  const std::vector<ProgramRun> runs =
      runSilniaInTurnOnOnePipe({"5\r\n\r\n", "7\r\n\r\n"}, 2, GetParam().messageMode);
  EXPECT_EQ(runs[0].standardOutput, withPlatformLineEnds(expected::resultRun("5", "120")));
  EXPECT_EQ(runs[0].exitStatus, 0);
  EXPECT_EQ(runs[1].standardOutput, withPlatformLineEnds(GetParam().secondOutput));
  EXPECT_EQ(runs[1].exitStatus, GetParam().secondStatus);
  EXPECT_EQ(runs[0].standardError + runs[1].standardError, "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    SharedPipe,
    testing::Values(
        SharedPipeCase{
            {"MessageModeGivesEachRunItsOwn"}, true, expected::resultRun("7", "5040"), 0},
        SharedPipeCase{{"ByteModeFeedsOnlyTheFirst"}, false, expected::invalidInputRun(), 1}),
    caseName);

// Empty messages before the line cost it no time, on a blocking pipe and on
// a non-blocking one: queued before the run reads, sent without pause, or
// one every 20 ms, from the prompt until the line. Each run is measured
// against the same run without them, and ended at 10 s: each empty message
// that waited as an empty pipe does cost up to 50 ms.
struct EmptyMessagesBeforeTheLineCase : NamedCase<EmptyMessagesBeforeTheLineCase> {
  std::size_t queued;
  std::chrono::milliseconds sentFor;
  std::chrono::milliseconds interval;
  bool nonBlocking;
};

class EmptyMessagesBeforeTheLine : public testing::TestWithParam<EmptyMessagesBeforeTheLineCase> {
 protected:
  static RunSetup lineAfterThePrompt(std::chrono::milliseconds delay, bool nonBlocking) {
    RunSetup setup;
    setup.inputMessages = true;
    setup.inputNonBlocking = nonBlocking;
    setup.inputHeldOpen = 10s;
    setup.runLimit = 10s;
    setup.laterInput = "5\nq";
    setup.laterInputAfterOutput = withPlatformLineEnds(expected::title() + expected::prompt());
    setup.laterInputDelay = delay;
    return setup;
  }
};

TEST_P(EmptyMessagesBeforeTheLine, CostTheAnswerNoTime) {
  const RunSetup without = lineAfterThePrompt(GetParam().sentFor, GetParam().nonBlocking);
  RunSetup with = without;
  with.messages.assign(GetParam().queued, "");
  with.emptyMessagesBeforeLaterInput = GetParam().sentFor.count() > 0;
  with.emptyMessageInterval = GetParam().interval;
  const ProgramRun plain = runSilnia("", without);
  const ProgramRun run = runSilnia("", with);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(expected::resultRun("5", "120")));
  EXPECT_EQ(run.standardError, "");
  EXPECT_TRUE(run.endedWhileInputOpen);
  EXPECT_EQ(plain.exitStatus, 0);
  EXPECT_LT(run.duration.count(), (plain.duration + 1s).count()) << "milliseconds";
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    EmptyMessagesBeforeTheLine,
    testing::Values(EmptyMessagesBeforeTheLineCase{{"Queued"}, 400, 0ms, 0ms, false},
                    EmptyMessagesBeforeTheLineCase{{"QueuedNonBlocking"}, 400, 0ms, 0ms, true},
                    EmptyMessagesBeforeTheLineCase{{"SentWithoutPause"}, 0, 1s, 0ms, false},
                    EmptyMessagesBeforeTheLineCase{
                        {"SentWithoutPauseNonBlocking"}, 0, 1s, 0ms, true},
                    EmptyMessagesBeforeTheLineCase{{"OneEvery20ms"}, 0, 3s, 20ms, false},
                    EmptyMessagesBeforeTheLineCase{{"OneEvery20msNonBlocking"}, 0, 3s, 20ms, true}),
    caseName);

struct NonBlockingOutputCase : NamedCase<NonBlockingOutputCase> {
  std::string input;
  std::string output;
};

class NonBlockingOutput : public testing::TestWithParam<NonBlockingOutputCase> {};

// A pipe of 64 bytes, read one byte every 5 ms, gets the same bytes as a
// file: those of text mode, with CR LF for each line feed.
TEST_P(NonBlockingOutput, GetsTheBytesOfAFileFromASlowReader) {
  RunSetup intoFile;
  intoFile.outputToFile = true;
  const ProgramRun fileRun = runSilnia(GetParam().input, intoFile);
  RunSetup slowPipe;
  slowPipe.outputNonBlocking = true;
  slowPipe.outputPipeSize = 64;
  slowPipe.outputByteInterval = 5ms;
  const ProgramRun run = runSilnia(GetParam().input, slowPipe);
  EXPECT_EQ(fileRun.standardOutput, withPlatformLineEnds(GetParam().output));
  EXPECT_EQ(run.standardOutput, fileRun.standardOutput);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    NonBlockingOutput,
    testing::Values(NonBlockingOutputCase{{"Result"}, "5\nq", expected::resultRun("5", "120")},
                    NonBlockingOutputCase{
                        {"LongestResult"},
                        "33\nq",
                        expected::resultRun("33", "8683317618811886495518194401280000000")},
                    NonBlockingOutputCase{{"RangeError"}, "34\nq", expected::rangeErrorRun()}),
    caseName);

// An output with write access alone refuses every question about its
// mode; non-blocking, of 64 bytes and read 2 s late, it still gets every
// byte that a file gets.
struct WriteOnlyOutputCase : NamedCase<WriteOnlyOutputCase> {
  WindowsOutputPipe pipe;
};

class NonBlockingWriteOnlyOutput : public testing::TestWithParam<WriteOnlyOutputCase> {};

TEST_P(NonBlockingWriteOnlyOutput, GetsTheBytesOfAFileWhenReadLate) {
  RunSetup intoFile;
  intoFile.outputToFile = true;
  const ProgramRun fileRun = runSilnia("5\nq", intoFile);
  RunSetup writeOnly;
  writeOnly.outputPipe = GetParam().pipe;
  writeOnly.outputNonBlocking = true;
  writeOnly.outputPipeSize = 64;
  writeOnly.outputReadDelay = 2s;
  const ProgramRun run = runSilnia("5\nq", writeOnly);
  EXPECT_EQ(fileRun.standardOutput, withPlatformLineEnds(expected::resultRun("5", "120")));
  EXPECT_EQ(run.standardOutput, fileRun.standardOutput);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.exitStatus, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         NonBlockingWriteOnlyOutput,
                         testing::Values(WriteOnlyOutputCase{{"OutboundServerEnd"},
                                                             WindowsOutputPipe::outboundServerEnd},
                                         WriteOnlyOutputCase{
                                             {"WriteOnlyDuplicate"},
                                             WindowsOutputPipe::writeOnlyDuplicate}),
                         caseName);

// The line that names a lost output reaches a non-blocking standard error
// of 64 bytes whole, read late or slowly, as it reaches a blocking one.
struct NonBlockingErrorCase : NamedCase<NonBlockingErrorCase> {
  std::chrono::milliseconds readDelay;
  std::chrono::milliseconds byteInterval;
};

class NonBlockingError : public testing::TestWithParam<NonBlockingErrorCase> {};

TEST_P(NonBlockingError, GetsTheBytesOfABlockingOne) {
  RunSetup blocking;
  blocking.output = StandardOutput::readOnlyFile;
  const ProgramRun blockingRun = runSilnia("5\nq", blocking);
  RunSetup nonBlocking = blocking;
  nonBlocking.errorNonBlocking = true;
  nonBlocking.errorPipeSize = 64;
  nonBlocking.errorReadDelay = GetParam().readDelay;
  nonBlocking.errorByteInterval = GetParam().byteInterval;
  const ProgramRun run = runSilnia("5\nq", nonBlocking);
  EXPECT_EQ(blockingRun.standardError,
            withPlatformLineEnds(expected::lostOutputLine("odmowa dostępu")));
  EXPECT_EQ(run.standardError, blockingRun.standardError);
  EXPECT_EQ(run.exitStatus, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         NonBlockingError,
                         testing::Values(NonBlockingErrorCase{{"ReadLate"}, 1s, 0ms},
                                         NonBlockingErrorCase{{"ReadSlowly"}, 0ms, 30ms}),
                         caseName);

// A reader that has gone before the first write is named as for any pipe.
TEST(NonBlockingOutputReaderGone, IsNamedAsABrokenPipe) {
  RunSetup setup;
  setup.output = StandardOutput::readerGoneSigpipeIgnored;
  setup.outputNonBlocking = true;
  const ProgramRun run = runSilnia("5\nq", setup);
  EXPECT_EQ(run.standardError, withPlatformLineEnds(expected::lostOutputLine("przerwany potok")));
  EXPECT_EQ(run.exitStatus, 2);
}

// The run is held in the write of its result; the next reader of the file
// starts just after its line, at the key it did not take.
TEST(TerminatedBeforeItsKey, LeavesTheFileJustAfterItsLine) {
  const TerminatedRun run = runTerminatedAfterItsLine(
      "5\n\n7\n\n", withPlatformLineEnds(expected::title() + expected::prompt()));
  EXPECT_EQ(run.exitCode, terminatedCode);
  EXPECT_EQ(run.fileLeft, "\n7\n\n");
}

// One Windows error has one name, whether a read or a write gives it:
// ERROR_INVALID_PARAMETER, which an overlapped file gives a plain read
// and write.
TEST(OneWindowsError, HasOneNameOnInputAndOnOutput) {
  const HandlesRun reading = runSilniaExeOn(makeOverlappedFile("5\n"), nullptr);
  const Pipe input = makePipe(true);
  writeAndClose(input.write, "5\nq");
  const HandlesRun writing = runSilniaExeOn(input.read, makeOverlappedFile(""));
  EXPECT_EQ(reading.standardError,
            withPlatformLineEnds(expected::readErrorLine("nieprawidłowy argument")));
  EXPECT_EQ(reading.exitCode, 1);
  EXPECT_EQ(writing.standardError,
            withPlatformLineEnds(expected::lostOutputLine("nieprawidłowy argument")));
  EXPECT_EQ(writing.exitCode, 2);
}

// A read of a pipe that nobody has opened yet gives ERROR_PIPE_LISTENING,
// which has a name; one of a folder gives ERROR_INVALID_FUNCTION, which
// keeps its number.
struct InputErrorCase : NamedCase<InputErrorCase> {
  HANDLE (*open)();
  std::string reason;  // in UTF-8
};

class InputError : public testing::TestWithParam<InputErrorCase> {};

TEST_P(InputError, IsNamedByItsOwnCause) {
  const HandlesRun run = runSilniaExeOn(GetParam().open(), nullptr);
  EXPECT_EQ(run.standardOutput, withPlatformLineEnds(expected::invalidInputRun()));
  EXPECT_EQ(run.standardError, withPlatformLineEnds(expected::readErrorLine(GetParam().reason)));
  EXPECT_EQ(run.exitCode, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    InputError,
    testing::Values(InputErrorCase{{"PipeNotOpenYet"},
                                   makeListeningPipe,
                                   "drugi koniec potoku nie jest jeszcze otwarty"},
                    InputErrorCase{{"Folder"}, openTemporaryFolder, "błąd systemu Windows 1"}),
    caseName);

// A socket whose peer has reset the connection is named so, as on Linux.
struct OutputErrorCase : NamedCase<OutputErrorCase> {
  HANDLE (*open)();
  std::string reason;  // in UTF-8
};

class OutputError : public testing::TestWithParam<OutputErrorCase> {};

TEST_P(OutputError, IsNamedByItsOwnCause) {
  const Pipe input = makePipe(true);
  writeAndClose(input.write, "5\nq");
  const HandlesRun run = runSilniaExeOn(input.read, GetParam().open());
  EXPECT_EQ(run.standardError, withPlatformLineEnds(expected::lostOutputLine(GetParam().reason)));
  EXPECT_EQ(run.exitCode, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         OutputError,
                         testing::Values(OutputErrorCase{{"ResetSocket"},
                                                         makeResetSocket,
                                                         "połączenie zerwane przez drugą stronę"}),
                         caseName);

// The errors that only Winsock gives, which no test can make WriteFile
// give, named through the same table.
struct WindowsErrorCase : NamedCase<WindowsErrorCase> {
  unsigned long systemError;
  std::string reason;  // in UTF-8
};

class WindowsErrorReason : public testing::TestWithParam<WindowsErrorCase> {};

TEST_P(WindowsErrorReason, NamesTheCause) {
  std::ostringstream errors;
  reportStreamFailures(0, {std::nullopt, causeOfWindowsError(GetParam().systemError)}, errors);
  EXPECT_EQ(errors.str(), expected::lostOutputLine(GetParam().reason));
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         WindowsErrorReason,
                         testing::Values(WindowsErrorCase{{"WinsockConnectionReset"},
                                                          WSAECONNRESET,
                                                          "połączenie zerwane przez drugą stronę"}),
                         caseName);

}  // namespace
