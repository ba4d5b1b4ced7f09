// Standard output's buffer over a sink whose writes fail with a chosen
// cause: it hands over each flushed piece in one write, keeps the first
// error, counts only the bytes really taken, and never reports a lost byte
// as success.
#include "checked_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "named_case.h"

namespace {

// Takes `room` bytes, then fails: with `error` the first time, with
// `laterError` after that.
class FailingSink final : public OutputSink {
 public:
  // An `error` of 0 stands for a system that names no cause; the buffer must then report EIO.
  // `closeError` is separate because a close can fail after every write went well.
  FailingSink(std::size_t room, int error, int laterError, int closeError)
      : room(room), error(error), laterError(laterError), closeError(closeError) {}

  // Logs the count asked for, not the count taken, so that `writes` shows how the buffer cut its
  // output. With room 2, a write of "abcdef" logs 6, adds "ab" to `received` and returns 2 with
  // the cause.
  OutputWritten write(const char* bytes, std::size_t count) override {
    writes.push_back(count);
    const std::size_t taken = std::min(count, room);
    received.append(bytes, taken);
    room -= taken;
    // A write that just uses up the room still succeeds: with room 3, "abc" passes and "def" is
    // the first to fail.
    if (taken == count) {
      return {taken, 0};
    }
    // Two causes let a case tell a kept first error from an overwritten one: after ENOSPC and then
    // EPIPE, ENOSPC must remain.
    const int cause = failed ? laterError : error;
    failed = true;
    return {taken, cause};
  }

  int close() override {
    ++closes;
    return closeError;
  }

  std::string received;
  std::vector<std::size_t> writes;
  int closes = 0;

 private:
  // Never refilled: a write that falls short leaves 0 here, so every later write of at least one
  // byte fails too.
  std::size_t room;
  int error;
  int laterError;
  int closeError;
  bool failed = false;
};

enum class Action { put, putCharacter, flush, close };

// `bytes` is empty for flush and close, but putCharacter sends its first character and so needs
// one.
struct Step {
  Action action;
  std::string bytes;
  long long result;  // sputn's count, sputc's character or EOF, pubsync's 0 or -1
};

constexpr std::size_t capacity = CheckedOutputBuffer::capacity;
// Must be at least capacity + 2, the most that a case with this room writes, or that case would
// meet a failure it does not expect.
constexpr std::size_t plenty = 1U << 20U;
constexpr long long endOfFile = -1;

// The cases fill these fields by position. The three causes share a type, so swapping two of them
// still compiles and only changes what the case tests.
struct BufferCase : NamedCase<BufferCase> {
  std::size_t room;
  int error;
  int laterError;
  int closeError;
  std::vector<Step> steps;
  std::string received;
  std::vector<std::size_t> writes;
  std::optional<int> firstError;
};

// Brings the different return types to one, so that a step needs a single expected number. Closing
// returns nothing and counts as 0 even when it fails; such a failure shows only in firstError().
long long perform(CheckedOutputBuffer& buffer, const Step& step) {
  switch (step.action) {
    case Action::put:
      return buffer.sputn(step.bytes.data(), static_cast<std::streamsize>(step.bytes.size()));
    case Action::putCharacter:
      return buffer.sputc(step.bytes.front());
    case Action::flush:
      return buffer.pubsync();
    case Action::close:
      buffer.close();
      return 0;
  }
  return 0;
}

class CheckedOutput : public testing::TestWithParam<BufferCase> {};

TEST_P(CheckedOutput, HandsOverExactlyWhatWasTakenAndKeepsTheFirstError) {
  const BufferCase& testCase = GetParam();
  FailingSink sink{testCase.room, testCase.error, testCase.laterError, testCase.closeError};
  CheckedOutputBuffer buffer{sink};
  // All steps act on the same buffer, so each depends on those before it. A mismatch does not stop
  // the run, and the step's index, counted from 0, tells which one it was.
  for (std::size_t step = 0; step < testCase.steps.size(); ++step) {
    EXPECT_EQ(perform(buffer, testCase.steps[step]), testCase.steps[step].result)
        << "step " << step;
  }
  // Checked while the buffer still exists, so bytes that were put but not flushed must be absent
  // here, whatever its destruction does.
  EXPECT_EQ(sink.received, testCase.received);
  EXPECT_EQ(sink.writes, testCase.writes);
  EXPECT_EQ(buffer.firstError(), testCase.firstError);
}

// Most cases near the limit start from `allButOne`, which leaves space for one byte. Adding "y"
// fills the buffer and still gives one write of `capacity` bytes; adding "yz" does not fit, so the
// held capacity - 1 bytes go first and the 2 new ones at the flush. A piece as long as `full` is
// not held at all: it is written during its own put, after anything held before it.
std::vector<BufferCase> bufferCases() {
  const std::string full(capacity, 'x');
  const std::string allButOne(capacity - 1, 'x');
  return {
      {{"EachFlushedPieceInOneWrite"},
       plenty,
       0,
       0,
       0,
       {{Action::put, "Podaj", 5},
        {Action::put, ": ", 2},
        {Action::flush, "", 0},
        {Action::put, "5!=120\n", 7},
        {Action::flush, "", 0},
        {Action::close, "", 0}},
       "Podaj: 5!=120\n",
       {7, 7},
       std::nullopt},
      {{"NothingWrittenBeforeAFlush"},
       plenty,
       0,
       0,
       0,
       {{Action::put, "abc", 3}},
       "",
       {},
       std::nullopt},
      {{"FailsAtTheFirstByte"},
       0,
       ENOSPC,
       0,
       0,
       {{Action::put, "abc", 3}, {Action::flush, "", -1}},
       "",
       {3},
       ENOSPC},
      {{"FailsInTheMiddle"},
       2,
       EPIPE,
       0,
       0,
       {{Action::put, "abcdef", 6}, {Action::flush, "", -1}},
       "ab",
       {6},
       EPIPE},
      {{"FailsOnlyAtALaterFlush"},
       3,
       EIO,
       0,
       0,
       {{Action::put, "abc", 3},
        {Action::flush, "", 0},
        {Action::put, "def", 3},
        {Action::flush, "", -1}},
       "abc",
       {3, 3},
       EIO},
      {{"KeepsTheFirstError"},
       0,
       ENOSPC,
       EPIPE,
       0,
       {{Action::put, "a", 1},
        {Action::flush, "", -1},
        {Action::put, "b", 1},
        {Action::flush, "", -1}},
       "",
       {1, 1},
       ENOSPC},
      {{"FailureWithoutACauseIsAnInputOutputError"},
       1,
       0,
       0,
       0,
       {{Action::put, "ab", 2}, {Action::flush, "", -1}},
       "a",
       {2},
       EIO},
      {{"CloseFailureCounts"},
       plenty,
       0,
       0,
       EIO,
       {{Action::put, "5\n", 2}, {Action::flush, "", 0}, {Action::close, "", 0}},
       "5\n",
       {2},
       EIO},
      {{"CloseWritesWhatIsHeld"},
       plenty,
       0,
       0,
       0,
       {{Action::put, "abc", 3}, {Action::close, "", 0}},
       "abc",
       {3},
       std::nullopt},
      {{"CloseKeepsTheEarlierWriteError"},
       1,
       ENOSPC,
       0,
       EIO,
       {{Action::put, "abc", 3}, {Action::close, "", 0}},
       "a",
       {3},
       ENOSPC},
      {{"ClosedBufferRefusesEveryByte"},
       plenty,
       0,
       0,
       0,
       {{Action::put, "a", 1},
        {Action::close, "", 0},
        {Action::put, "bc", 0},
        {Action::putCharacter, "d", endOfFile},
        {Action::flush, "", -1},
        {Action::close, "", 0}},
       "a",
       {1},
       std::nullopt},
      {{"PieceThatFillsTheBufferStaysHeld"},
       plenty,
       0,
       0,
       0,
       {{Action::put, allButOne, static_cast<long long>(capacity - 1)},
        {Action::put, "y", 1},
        {Action::flush, "", 0}},
       allButOne + "y",
       {capacity},
       std::nullopt},
      {{"PieceBeyondTheBufferWritesWhatIsHeldFirst"},
       plenty,
       0,
       0,
       0,
       {{Action::put, allButOne, static_cast<long long>(capacity - 1)},
        {Action::put, "yz", 2},
        {Action::flush, "", 0}},
       allButOne + "yz",
       {capacity - 1, 2},
       std::nullopt},
      {{"HeldBytesThatFailTakeNoneOfTheNextPiece"},
       0,
       EPIPE,
       0,
       0,
       {{Action::put, allButOne, static_cast<long long>(capacity - 1)}, {Action::put, "yz", 0}},
       "",
       {capacity - 1},
       EPIPE},
      {{"LongPieceGoesInAWriteOfItsOwn"},
       plenty,
       0,
       0,
       0,
       {{Action::put, "ab", 2}, {Action::put, full, static_cast<long long>(capacity)}},
       "ab" + full,
       {2, capacity},
       std::nullopt},
      {{"LongPieceCountsOnlyTheBytesTaken"},
       10,
       ENOSPC,
       0,
       0,
       {{Action::put, full, 10}},
       std::string(10, 'x'),
       {capacity},
       ENOSPC},
      {{"CharacterBeyondTheBufferWritesItFirst"},
       plenty,
       0,
       0,
       0,
       {{Action::put, allButOne, static_cast<long long>(capacity - 1)},
        {Action::putCharacter, "y", 'y'},
        {Action::putCharacter, "z", 'z'},
        {Action::flush, "", 0}},
       allButOne + "yz",
       {capacity, 1},
       std::nullopt},
      {{"CharacterBeyondAFailingBufferIsRefused"},
       0,
       ENOSPC,
       0,
       0,
       {{Action::put, allButOne, static_cast<long long>(capacity - 1)},
        {Action::putCharacter, "y", 'y'},
        {Action::putCharacter, "z", endOfFile}},
       "",
       {capacity},
       ENOSPC},
  };
}

INSTANTIATE_TEST_SUITE_P(Cases, CheckedOutput, testing::ValuesIn(bufferCases()), caseName);

// The stream over the buffer sees the failure too, at the flush that met it.
TEST(CheckedOutputStream, FailedFlushMakesTheStreamBad) {
  FailingSink sink{0, EPIPE, 0, 0};
  CheckedOutputBuffer buffer{sink};
  std::ostream output{&buffer};
  // The text alone is only held and succeeds. The flush calls pubsync(), whose -1 makes the stream
  // set badbit, so the buffer must return the failure as well as remember it.
  output << "5!=120" << std::flush;
  EXPECT_TRUE(output.bad());
  EXPECT_EQ(buffer.firstError(), EPIPE);
}

// Closing twice closes the sink once.
TEST(CheckedOutputClose, ClosesTheSinkOnce) {
  FailingSink sink{plenty, 0, 0, 0};
  CheckedOutputBuffer buffer{sink};
  buffer.close();
  buffer.close();
  // Read before the buffer is destroyed, so only the two explicit calls can have counted.
  EXPECT_EQ(sink.closes, 1);
}

}  // namespace
