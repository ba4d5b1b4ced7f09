// A file on standard input, as a shell gives it: a run that ends after its
// line and before its key leaves the next reader at the byte after the line.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

struct EndedBeforeKeyCase : NamedCase<EndedBeforeKeyCase> {
  std::string contents;
  std::string inputLeft;
};

class FileRunEndedBeforeItsKey : public testing::TestWithParam<EndedBeforeKeyCase> {};

// Standard output takes the title and the prompt, then its reader goes: the
// result's write ends the run by SIGPIPE, after the line has been read and
// before the key.
TEST_P(FileRunEndedBeforeItsKey, LeavesTheNextReaderAfterTheLine) {
  RunSetup setup;
  setup.outputRoomBeforeReaderGoes = expected::title().size() + expected::prompt().size();
  const ProgramRun run = runSilniaOnFile(GetParam().contents, setup);
  EXPECT_EQ(run.exitStatus, 128 + SIGPIPE);
  EXPECT_EQ(run.standardError, "");
  EXPECT_EQ(run.inputLeft, GetParam().inputLeft);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         FileRunEndedBeforeItsKey,
                         testing::Values(EndedBeforeKeyCase{{"LetterKey"}, "5\nk7\n", "k7\n"},
                                         EndedBeforeKeyCase{
                                             {"CrLfKey"}, "5\r\n\r\n7\r\n", "\r\n7\r\n"}),
                         caseName);

}  // namespace
