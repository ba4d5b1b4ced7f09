// The end of a run whose line could not be read or whose output was lost:
// the lines on standard error, with the reason in Polish for every cause
// that reading, writing and closing report, and the status the run ends
// with, also when standard error fails too.
#include "stream_failure_report.h"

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
#include "stream_causes.h"

namespace {

// Runs reportStreamFailures with chosen read and output errors and compares the returned status
// and the whole text left on the error stream. The table from endings() feeds the parameterized
// test, one case a row. Separate tests then walk through a list of errno values to check that each
// has its own wording, and count the pieces in which the text reaches the stream's buffer. No test
// touches the real standard error: the errors go to a string stream or a counting buffer.
struct EndingCase : NamedCase<EndingCase> {
  int status;
  std::optional<int> outputError;
  bool standardErrorFails;
  int endingStatus;
  std::string standardError;
  // Last and defaulted, so a row about output alone can leave it out; a row with a read error adds
  // it after the expected text.
  std::optional<int> readError = std::nullopt;
};

class StreamFailureReport : public testing::TestWithParam<EndingCase> {};

TEST_P(StreamFailureReport, SaysWhyOnceAndEndsWithTheRightStatus) {
  std::ostringstream errors;
  if (GetParam().standardErrorFails) {
    // With badbit set beforehand the stream refuses formatted output, so these rows expect an
    // empty text, while the returned status must be the same as if the line had been written.
    errors.setstate(std::ios::badbit);
  }
  // The read error comes first in the braces and the output error second, the reverse of their
  // order in EndingCase. Both are optional ints, so swapping them would still compile and only the
  // texts would show it.
  EXPECT_EQ(reportStreamFailures(
                GetParam().status, {GetParam().readError, GetParam().outputError}, errors),
            GetParam().endingStatus);
  // Compares the complete text, so a line printed twice or an extra line on a sound run fails the
  // case too.
  EXPECT_EQ(errors.str(), GetParam().standardError);
}

// A function builds the table because some rows depend on the platform: an #ifdef can stand
// between push_back calls, but not portably inside the arguments of the INSTANTIATE macro.
std::vector<EndingCase> endings() {
  // A row reads: status before, output error, whether standard error fails, status after, text,
  // then the read error if any. Lost output turns status 0 into 2 but leaves 1 as it is: ENOSPC
  // after 0 ends with 2, EPIPE after 1 ends with 1. The rows with a read error and no output error
  // start at 1 and stay there.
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
      {{"OpenForReadingOnly"},
       0,
       outputOpenForReadingOnly,
       false,
       2,
       expected::lostOutputLine("standardowe wyjście jest otwarte tylko do odczytu")},
      {{"InputOutputError"}, 0, EIO, false, 2, expected::lostOutputLine("błąd wejścia/wyjścia")},
      {{"FileTooLarge"}, 0, EFBIG, false, 2, expected::lostOutputLine("plik zbyt duży")},
      {{"TemporarilyUnavailable"},
       0,
       EAGAIN,
       false,
       2,
       expected::lostOutputLine("zasoby chwilowo niedostępne")},
      {{"WouldBlock"},
       0,
       EWOULDBLOCK,
       false,
       2,
       expected::lostOutputLine("zasoby chwilowo niedostępne")},
      {{"ConnectionReset"},
       0,
       ECONNRESET,
       false,
       2,
       expected::lostOutputLine("połączenie zerwane przez drugą stronę")},
      {{"NoDestinationAddress"},
       0,
       EDESTADDRREQ,
       false,
       2,
       expected::lostOutputLine("nie podano adresu docelowego")},
      {{"InterruptedCall"},
       0,
       EINTR,
       false,
       2,
       expected::lostOutputLine("przerwane wywołanie systemowe")},
      {{"InvalidArgument"},
       0,
       EINVAL,
       false,
       2,
       expected::lostOutputLine("nieprawidłowy argument")},
      {{"NetworkDown"}, 0, ENETDOWN, false, 2, expected::lostOutputLine("sieć nie działa")},
      {{"NetworkUnreachable"},
       0,
       ENETUNREACH,
       false,
       2,
       expected::lostOutputLine("sieć jest nieosiągalna")},
      {{"NoBufferSpace"},
       0,
       ENOBUFS,
       false,
       2,
       expected::lostOutputLine("brak miejsca w buforach systemu")},
      {{"OutOfMemory"}, 0, ENOMEM, false, 2, expected::lostOutputLine("brak pamięci")},
      {{"NoSuchDeviceOrAddress"},
       0,
       ENXIO,
       false,
       2,
       expected::lostOutputLine("nie ma takiego urządzenia ani adresu")},
      {{"NotPermitted"}, 0, EPERM, false, 2, expected::lostOutputLine("operacja niedozwolona")},
      {{"AccessDenied"}, 0, EACCES, false, 2, expected::lostOutputLine("odmowa dostępu")},
      // Any other cause keeps the system's words.
      {{"OtherCause"}, 0, ESPIPE, false, 2, expected::lostOutputLine(std::strerror(ESPIPE))},
      {{"StandardErrorFailsToo"}, 0, EBADF, true, 2, ""},
      {{"ReadFailed"},
       1,
       std::nullopt,
       false,
       1,
       expected::readErrorLine("błąd wejścia/wyjścia"),
       EIO},
      {{"InputClosed"},
       1,
       std::nullopt,
       false,
       1,
       expected::readErrorLine("standardowe wejście jest zamknięte"),
       EBADF},
      {{"InputOpenForWritingOnly"},
       1,
       std::nullopt,
       false,
       1,
       expected::readErrorLine("standardowe wejście jest otwarte tylko do zapisu"),
       inputOpenForWritingOnly},
      {{"ReadFailedForAnotherCause"},
       1,
       std::nullopt,
       false,
       1,
       expected::readErrorLine(std::strerror(ESPIPE)),
       ESPIPE},
      {{"InputIsADirectory"},
       1,
       std::nullopt,
       false,
       1,
       expected::readErrorLine("standardowe wejście jest katalogiem"),
       EISDIR},
      {{"PipeNotOpenYet"},
       1,
       std::nullopt,
       false,
       1,
       expected::readErrorLine("drugi koniec potoku nie jest jeszcze otwarty"),
       pipeNotOpenYet},
      {{"PipeInBadState"},
       0,
       pipeInBadState,
       false,
       2,
       expected::lostOutputLine("nieprawidłowy stan potoku")},
      // The read's line first, as it failed first.
      {{"ReadFailedAndOutputLost"},
       1,
       EPIPE,
       false,
       1,
       expected::readErrorLine("błąd wejścia/wyjścia") +
           expected::lostOutputLine("przerwany potok"),
       EIO},
      {{"ReadFailedAndStandardErrorFails"}, 1, std::nullopt, true, 1, "", EIO},
  };
#ifdef EDQUOT
  // EDQUOT is not defined on every system, so its row is added only where the macro exists.
  cases.push_back(
      {{"DiskQuota"}, 0, EDQUOT, false, 2, expected::lostOutputLine("przekroczony limit dyskowy")});
#endif
#ifdef _WIN32
  // A Windows error without a name keeps its number, on input and on
  // output alike; only the Windows build gives such a cause.
  cases.push_back({{"UnknownWindowsErrorOnInput"},
                   1,
                   std::nullopt,
                   false,
                   1,
                   expected::readErrorLine("błąd systemu Windows 1"),
                   windowsErrorCause(1)});
  // The number given to windowsErrorCause has to come back in the text: 121 goes in and "121" is
  // expected at the end of the reason.
  cases.push_back({{"UnknownWindowsErrorOnOutput"},
                   0,
                   windowsErrorCause(121),
                   false,
                   2,
                   expected::lostOutputLine("błąd systemu Windows 121")});
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Endings, StreamFailureReport, testing::ValuesIn(endings()), caseName);

// Every cause that read, write, close, fflush and fclose list, where this
// system defines it, is named in Polish and not in the system's own words.
TEST(StreamFailureReportReasons, EveryListedCauseHasAPolishReason) {
  // EAGAIN and EWOULDBLOCK may be the same number, as on Linux. A list simply tests that value
  // twice, where a switch with both labels would not compile.
  std::vector<int> listedCauses{EAGAIN,
                                EWOULDBLOCK,
                                EBADF,
                                ECONNRESET,
                                EDESTADDRREQ,
                                EFBIG,
                                EINTR,
                                EINVAL,
                                EIO,
                                ENETDOWN,
                                ENETUNREACH,
                                ENOBUFS,
                                ENOMEM,
                                ENOSPC,
                                ENXIO,
                                EPERM,
                                EPIPE,
                                EACCES,
                                EISDIR};
#ifdef EDQUOT
  listedCauses.push_back(EDQUOT);
#endif
  for (const int cause : listedCauses) {
    // A fresh stream for each cause, since text left from the one before would make the comparison
    // below differ and pass without proving anything.
    std::ostringstream errors;
    reportStreamFailures(0, {std::nullopt, cause}, errors);
    // Checks only that the line differs from the one built with strerror; the exact Polish words
    // are compared in the table above. The errno is printed because the loop gives all causes one
    // test name.
    EXPECT_NE(errors.str(), expected::lostOutputLine(std::strerror(cause))) << "errno " << cause;
  }
}

// One piece, so that the line leaves in one write and cannot interleave
// with other writers.
TEST(StreamFailureReportLine, LeavesInOnePiece) {
  // The stream keeps only a pointer to this buffer, so the buffer is declared first and outlives
  // it.
  PieceCountingBuffer standardError;
  std::ostream errors{&standardError};
  reportStreamFailures(0, {std::nullopt, ENOSPC}, errors);
  EXPECT_EQ(standardError.pieces, 1);
  // The count alone would also accept a single piece with part of the line; this shows that the
  // piece holds all of it.
  EXPECT_EQ(standardError.received, expected::lostOutputLine("brak miejsca na urządzeniu"));
}

TEST(StreamFailureReportLine, LeavesWithTheReadsLineInOnePiece) {
  PieceCountingBuffer standardError;
  std::ostream errors{&standardError};
  // With both errors set, the two lines must be joined before anything is written: sending each by
  // itself would give two pieces.
  reportStreamFailures(1, {EIO, ENOSPC}, errors);
  EXPECT_EQ(standardError.pieces, 1);
  EXPECT_EQ(standardError.received,
            expected::readErrorLine("błąd wejścia/wyjścia") +
                expected::lostOutputLine("brak miejsca na urządzeniu"));
}

}  // namespace
