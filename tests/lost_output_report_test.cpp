// The end of a run whose output was lost: the line on standard error, with
// the reason in Polish for the common causes, and the status the run ends
// with, also when standard error fails too.
#include "lost_output.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "expected_output.h"
#include "named_case.h"
#include "piece_counting_buffer.h"

namespace {

struct EndingCase : NamedCase<EndingCase> {
  int status;
  std::optional<int> outputError;
  bool standardErrorFails;
  int endingStatus;
  std::string standardError;
};

class LostOutputReport : public testing::TestWithParam<EndingCase> {};

TEST_P(LostOutputReport, SaysWhyOnceAndEndsWithTheRightStatus) {
  std::ostringstream errors;
  if (GetParam().standardErrorFails) {
    errors.setstate(std::ios::badbit);
  }
  EXPECT_EQ(reportLostOutput(GetParam().status, GetParam().outputError, errors),
            GetParam().endingStatus);
  EXPECT_EQ(errors.str(), GetParam().standardError);
}

std::vector<EndingCase> endings() {
  std::vector<EndingCase> cases{
      {{"SoundRun"}, 0, std::nullopt, false, 0, ""},
      {{"SoundInvalidInput"}, 1, std::nullopt, false, 1, ""},
      {{"NoSpaceAfterAnswer"},
       0,
       ENOSPC,
       false,
       2,
       expected::lostOutputLine("brak miejsca na urządzeniu")},
      {{"BrokenPipeAfterInvalidInput"},
       1,
       EPIPE,
       false,
       1,
       expected::lostOutputLine("przerwany potok")},
      {{"ClosedOutput"},
       0,
       EBADF,
       false,
       2,
       expected::lostOutputLine("standardowe wyjście jest zamknięte")},
      {{"InputOutputError"}, 0, EIO, false, 2, expected::lostOutputLine("błąd wejścia/wyjścia")},
      {{"FileTooLarge"}, 0, EFBIG, false, 2, expected::lostOutputLine("plik zbyt duży")},
      // Any other cause keeps the system's words.
      {{"OtherCause"}, 0, EACCES, false, 2, expected::lostOutputLine(std::strerror(EACCES))},
      {{"StandardErrorFailsToo"}, 0, EBADF, true, 2, ""},
  };
#ifdef EDQUOT
  cases.push_back(
      {{"DiskQuota"}, 0, EDQUOT, false, 2, expected::lostOutputLine("przekroczony limit dyskowy")});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Endings, LostOutputReport, testing::ValuesIn(endings()), caseName);

// One piece, so that the line leaves in one write and cannot interleave
// with other writers.
TEST(LostOutputReportLine, LeavesInOnePiece) {
  PieceCountingBuffer standardError;
  std::ostream errors{&standardError};
  reportLostOutput(0, ENOSPC, errors);
  EXPECT_EQ(standardError.pieces, 1);
  EXPECT_EQ(standardError.received, expected::lostOutputLine("brak miejsca na urządzeniu"));
}

}  // namespace
