// std::cin's buffer over a source of chosen bytes: what it reads and when,
// the end of the input, the key after the line, and the exact count it
// gives a file back.
#include "standard_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <istream>
#include <numeric>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "named_case.h"
#include "number_line.h"

namespace {

using namespace std::chrono_literals;

enum class SourceKind { file, pipe, terminal };

// Gives its bytes in the chosen pieces, at most one piece a read, as a pipe
// gives what has been written so far, and after them the end or the chosen
// failure. The bytes after the first piece come `arrivalDelay` after a wait
// for them begins. A file takes bytes back; a pipe refuses. A terminal
// refuses too, and gives more than the line where asked for more, as one
// left non-canonical does.
class ChosenSource final : public InputSource {
 public:
  ChosenSource(const std::vector<std::string>& pieces,
               SourceKind kind,
               std::chrono::milliseconds arrivalDelay = 0ms,
               int failure = 0)
      : contents(std::accumulate(pieces.begin(), pieces.end(), std::string{})),
        kind(kind),
        arrivalDelay(arrivalDelay),
        failure(failure) {
    std::size_t end = 0;
    for (const std::string& piece : pieces) {
      end += piece.size();
      pieceEnds.push_back(end);
    }
  }

  InputRead read(char* bytes, std::size_t size) override {
    const auto pieceEnd = std::upper_bound(pieceEnds.begin(), pieceEnds.end(), position);
    const std::size_t count =
        pieceEnd == pieceEnds.end() ? 0 : std::min(size, *pieceEnd - position);
    contents.copy(bytes, count, position);
    position += count;
    reads.push_back(count);
    return {count, count == 0 ? failure : 0};
  }
  bool holdsEveryByte() override { return kind == SourceKind::file; }
  bool readsPastTheLine() override { return kind == SourceKind::terminal; }
  bool readyBefore(std::chrono::steady_clock::time_point deadline) override {
    ++waits;
    return position < contents.size() &&
           std::chrono::steady_clock::now() + arrivalDelay <= deadline;
  }
  bool giveBack(std::size_t count) override {
    givenBack.push_back(count);
    if (kind != SourceKind::file) {
      return false;
    }
    position -= count;
    return true;
  }

  // What a next reader of the source gets.
  [[nodiscard]] std::string rest() const { return contents.substr(position); }

  std::vector<std::size_t> reads;  // the count of each read, 0 for the end
  std::vector<std::size_t> givenBack;
  int waits = 0;

 private:
  std::string contents;
  std::vector<std::size_t> pieceEnds;
  std::size_t position = 0;
  SourceKind kind;
  std::chrono::milliseconds arrivalDelay;
  int failure;
};

// What the buffer still holds, without reading on.
std::string heldInBuffer(StandardInputBuffer& buffer) {
  std::string held(static_cast<std::size_t>(buffer.in_avail()), '\0');
  buffer.sgetn(held.data(), static_cast<std::streamsize>(held.size()));
  return held;
}

constexpr std::size_t block = std::size_t{16} * 1024;

struct RefillCase : NamedCase<RefillCase> {
  std::vector<std::string> pieces;
  std::vector<std::size_t> reads;
};

class InputRefill : public testing::TestWithParam<RefillCase> {};

// Every byte once and in order, a read only when the buffer is empty, and
// one read that gives nothing at the end.
TEST_P(InputRefill, ReadsEveryByteInTurnUntilTheEnd) {
  ChosenSource source{GetParam().pieces, SourceKind::pipe};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  const std::string taken{std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
  EXPECT_EQ(taken,
            std::accumulate(GetParam().pieces.begin(), GetParam().pieces.end(), std::string{}));
  EXPECT_EQ(source.reads, GetParam().reads);
  EXPECT_EQ(buffer.sgetc(), std::char_traits<char>::eof());
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    InputRefill,
    testing::Values(
        RefillCase{{"NothingAtAll"}, {}, {0}},
        RefillCase{{"OnePiece"}, {"5\nk"}, {3, 0}},
        RefillCase{{"SmallPieces"}, {"1", "2\n", "k"}, {1, 2, 1, 0}},
        RefillCase{{"ExactlyOneBlock"}, {std::string(block, '7')}, {block, 0}},
        RefillCase{{"MoreThanTwoBlocks"}, {std::string(2 * block + 5, '7')}, {block, block, 5, 0}}),
    caseName);

struct GiveBackCase : NamedCase<GiveBackCase> {
  SourceKind kind;
  std::vector<std::size_t> givenBack;
  std::string heldAfter;
  std::string restAfter;
};

class InputGiveBack : public testing::TestWithParam<GiveBackCase> {};

// After the line of "12\nabc" three bytes were read ahead: a file takes
// exactly those back and the buffer forgets them; a pipe cannot, so the
// buffer keeps them.
TEST_P(InputGiveBack, GivesBackExactlyWhatWasReadAhead) {
  ChosenSource source{{"12\nabc"}, GetParam().kind};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  std::string line;
  std::getline(input, line);
  ASSERT_EQ(line, "12");
  buffer.giveBackUnread();
  EXPECT_EQ(source.givenBack, GetParam().givenBack);
  EXPECT_EQ(heldInBuffer(buffer), GetParam().heldAfter);
  EXPECT_EQ(source.rest(), GetParam().restAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         InputGiveBack,
                         testing::Values(GiveBackCase{{"File"}, SourceKind::file, {3}, "", "abc"},
                                         GiveBackCase{{"Pipe"}, SourceKind::pipe, {3}, "abc", ""}),
                         caseName);

TEST(InputGiveBackAtTheEnd, AsksNothingWhenNothingIsLeft) {
  ChosenSource source{{"12\n"}, SourceKind::file};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  std::string line;
  std::getline(input, line);
  buffer.giveBackUnread();
  EXPECT_EQ(source.givenBack, std::vector<std::size_t>{});
}

struct LineGiveBackCase : NamedCase<LineGiveBackCase> {
  std::string contents;
  SourceKind kind;
  std::string kept;
  std::string heldAfter;
  std::string restAfter;
};

class InputLineGiveBack : public testing::TestWithParam<LineGiveBackCase> {};

// Right after the line, before any key: a run that ends there leaves a
// file's next reader at the byte after its line.
TEST_P(InputLineGiveBack, GivesBackWhatWasReadPastTheLineAtOnce) {
  ChosenSource source{{GetParam().contents}, GetParam().kind};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  EXPECT_EQ(readNumberLine(input), GetParam().kept);
  EXPECT_EQ(heldInBuffer(buffer), GetParam().heldAfter);
  EXPECT_EQ(source.rest(), GetParam().restAfter);
}

// A number of more digits than any int leaves the rest of its line to be
// skipped, which ends at the line feed all the same.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    InputLineGiveBack,
    testing::Values(LineGiveBackCase{{"File"}, "12\nk7\n", SourceKind::file, "12", "", "k7\n"},
                    LineGiveBackCase{
                        {"FileCrLf"}, "12\r\n\r\n7", SourceKind::file, "12", "", "\r\n7"},
                    LineGiveBackCase{{"FileLineSkippedToItsEnd"},
                                     "123456789012345xyz\nk",
                                     SourceKind::file,
                                     "12345678901",
                                     "",
                                     "k"},
                    LineGiveBackCase{{"FileEndsWithTheLine"}, "12", SourceKind::file, "12", "", ""},
                    LineGiveBackCase{{"Pipe"}, "12\nk7\n", SourceKind::pipe, "12", "k7\n", ""}),
    caseName);

struct KeyCase : NamedCase<KeyCase> {
  std::vector<std::string> pieces;  // a line "5", then what follows it
  SourceKind kind;
  std::chrono::milliseconds arrivalDelay;
  std::string heldAfter;  // what the buffer still holds after the key
  std::string restAfter;  // what a next reader of the source gets
  int waits;
};

class InputKey : public testing::TestWithParam<KeyCase> {};

TEST_P(InputKey, TakesOneKeyAndGivesTheRestBack) {
  ChosenSource source{GetParam().pieces, GetParam().kind, GetParam().arrivalDelay};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  std::string line;
  std::getline(input, line);
  ASSERT_EQ(line, "5");
  buffer.takeKey();
  EXPECT_EQ(heldInBuffer(buffer), GetParam().heldAfter);
  EXPECT_EQ(source.rest(), GetParam().restAfter);
  EXPECT_EQ(source.waits, GetParam().waits);
}

// 500 ms is far beyond the key's tail, 10 ms well within it.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    InputKey,
    testing::Values(
        KeyCase{{"FileLetter"}, {"5\nk7\n"}, SourceKind::file, 0ms, "", "7\n", 0},
        KeyCase{{"FileLineFeed"}, {"5\n\n\n7"}, SourceKind::file, 0ms, "", "\n7", 0},
        KeyCase{{"FileOneByteAfterTheKey"}, {"5\nk7"}, SourceKind::file, 0ms, "", "7", 0},
        KeyCase{{"FileCrLf"}, {"5\n\r\n7\r\n\r\n"}, SourceKind::file, 0ms, "", "7\r\n\r\n", 0},
        KeyCase{{"FileCrLfAcrossReads"}, {"5\n\r", "\n7\n"}, SourceKind::file, 0ms, "", "7\n", 0},
        KeyCase{{"FileCrLfInTheNextRead"}, {"5\n", "\r\n7\n"}, SourceKind::file, 0ms, "", "7\n", 0},
        KeyCase{{"FileCrThenALetter"}, {"5\n\rx7"}, SourceKind::file, 0ms, "", "x7", 0},
        KeyCase{{"FileCrAtTheEnd"}, {"5\n\r"}, SourceKind::file, 0ms, "", "", 0},
        KeyCase{{"FileEndsAfterTheLine"}, {"5\n"}, SourceKind::file, 0ms, "", "", 0},
        KeyCase{{"PipeKeyStillToCome"}, {"5\n", "k", "7"}, SourceKind::pipe, 500ms, "", "7", 0},
        KeyCase{{"PipeCrLfAtOnce"}, {"5\n\r\n", "7"}, SourceKind::pipe, 500ms, "", "7", 0},
        KeyCase{{"PipeCrLfInTheBuffer"}, {"5\n\r\n7"}, SourceKind::pipe, 500ms, "7", "", 0},
        KeyCase{{"PipeLfWithinTheTail"}, {"5\n\r", "\n", "7"}, SourceKind::pipe, 10ms, "", "7", 1},
        KeyCase{
            {"PipeLfAfterTheTail"}, {"5\n\r", "\n", "7"}, SourceKind::pipe, 500ms, "", "\n7", 1},
        KeyCase{
            {"PipeLetterWithinTheTail"}, {"5\n\r", "x", "7"}, SourceKind::pipe, 10ms, "x", "7", 1},
        KeyCase{{"PipeCrAtTheEnd"}, {"5\n\r"}, SourceKind::pipe, 10ms, "", "", 1},
        KeyCase{{"PipeEndsAfterTheLine"}, {"5\n"}, SourceKind::pipe, 0ms, "", "", 0}),
    caseName);

}  // namespace

namespace {

struct ReadFailureCase : NamedCase<ReadFailureCase> {
  std::vector<std::string> pieces;  // then a read that fails with EIO
  bool lineCut;
  std::optional<int> readError;
};

class InputReadFailure : public testing::TestWithParam<ReadFailureCase> {};

// A failed read cuts the line, which the stream's badbit shows: the end of
// the input would pass the bytes so far as the whole line.
TEST_P(InputReadFailure, CutsTheLineAndKeepsItsCause) {
  ChosenSource source{GetParam().pieces, SourceKind::pipe, 0ms, EIO};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  readNumberLine(input);
  EXPECT_EQ(input.bad(), GetParam().lineCut);
  EXPECT_EQ(buffer.readError(), GetParam().readError);
}

// A line longer than the reader's piece whose number has ended is skipped
// to its end, and the failure can come there too.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    InputReadFailure,
    testing::Values(ReadFailureCase{{"AtOnce"}, {}, true, EIO},
                    ReadFailureCase{{"InsideTheLine"}, {"1", "2"}, true, EIO},
                    ReadFailureCase{
                        {"WhileTheLineIsSkipped"}, {"5" + std::string(20000, 'x')}, true, EIO},
                    ReadFailureCase{{"AfterTheLine"}, {"12\n"}, false, std::nullopt}),
    caseName);

struct KeyFailureCase : NamedCase<KeyFailureCase> {
  std::vector<std::string> pieces;  // a line "5", what follows, then EIO
  SourceKind kind;
};

class InputKeyFailure : public testing::TestWithParam<KeyFailureCase> {};

// The run has its answer: a key that cannot be read ends the wait as the
// end of the input does, and is no failure of the run.
TEST_P(InputKeyFailure, EndsTheWaitAsTheEndDoes) {
  ChosenSource source{GetParam().pieces, GetParam().kind, 0ms, EIO};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  ASSERT_EQ(readNumberLine(input), "5");
  EXPECT_NO_THROW(buffer.takeKey());
  EXPECT_EQ(buffer.readError(), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         InputKeyFailure,
                         testing::Values(KeyFailureCase{{"FileKey"}, {"5\n"}, SourceKind::file},
                                         KeyFailureCase{
                                             {"FileLineFeedOfACrKey"}, {"5\n\r"}, SourceKind::file},
                                         KeyFailureCase{{"PipeKey"}, {"5\n"}, SourceKind::pipe}),
                         caseName);

struct LineEndCase : NamedCase<LineEndCase> {
  SourceKind kind;
  std::string rest;  // what the next reader gets
  std::vector<std::size_t> reads;
};

class LineRead : public testing::TestWithParam<LineEndCase> {};

// The line and the keys typed after it come in one piece: a terminal's
// line is read a byte at a time and no further than its line feed, so the
// rest stays for the key wait and the next reader; a pipe is read in
// blocks.
TEST_P(LineRead, TakesFromATerminalNoMoreThanTheLine) {
  ChosenSource source{{"12\nxy\n"}, GetParam().kind};
  StandardInputBuffer buffer{source};
  std::istream input{&buffer};
  EXPECT_EQ(readNumberLine(input), "12");
  EXPECT_EQ(source.rest(), GetParam().rest);
  EXPECT_EQ(source.reads, GetParam().reads);
}

INSTANTIATE_TEST_SUITE_P(
    Sources,
    LineRead,
    testing::Values(LineEndCase{{"Terminal"}, SourceKind::terminal, "xy\n", {1, 1, 1}},
                    LineEndCase{{"Pipe"}, SourceKind::pipe, "", {6}}),
    caseName);

}  // namespace
