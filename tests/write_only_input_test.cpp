// A standard input that is open, but for writing alone, is named as such,
// in the report of an unreadable input and with its status: after
// 0>/dev/null, and under nohup started from a terminal, which hands its
// program such an input on purpose. A closed one stays closed
// (ClosedInput).
#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>

#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

struct WriteOnlyInputCase : NamedCase<WriteOnlyInputCase> {
  RunSetup setup;
  // Whether a launcher may write a note of its own first, in its own words.
  bool launcherNoteFirst;
};

RunSetup writeOnlyNullDevice() {
  RunSetup setup;
  setup.inputWriteOnly = true;
  return setup;
}

RunSetup underNohupFromATerminal() {
  RunSetup setup;
  setup.underNohupFromATerminal = true;
  return setup;
}

// Standard error after any launcher's note.
std::string programsOwnErrors(const std::string& errors, std::size_t size, bool afterNote) {
  return afterNote && errors.size() > size ? errors.substr(errors.size() - size) : errors;
}

class WriteOnlyInput : public testing::TestWithParam<WriteOnlyInputCase> {};

TEST_P(WriteOnlyInput, IsNamedAsOpenForWritingOnly) {
  const ProgramRun run = runSilnia("5\n", GetParam().setup);
  const std::string line =
      expected::readErrorLine("standardowe wejście jest otwarte tylko do zapisu");
  EXPECT_EQ(run.standardOutput, expected::invalidInputRun());
  EXPECT_EQ(programsOwnErrors(run.standardError, line.size(), GetParam().launcherNoteFirst), line);
  EXPECT_EQ(run.exitStatus, 1);
}

// nohup says first that it ignores the input.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    WriteOnlyInput,
    testing::Values(WriteOnlyInputCase{{"NullDeviceForWriting"}, writeOnlyNullDevice(), false},
                    WriteOnlyInputCase{
                        {"UnderNohupFromATerminal"}, underNohupFromATerminal(), true}),
    caseName);

}  // namespace
