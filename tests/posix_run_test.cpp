// What only a POSIX run through pipes shows: the byte after the line stands
// for the key also after a very long line and where standard input was
// left non-blocking (the plain rows run on both platforms, in
// end_to_end_test.cpp); SIGPIPE at its
// default action ends a run whose reader has gone; runs under the shell,
// where the system's calls fail on the way or a run is killed; two runs
// that share a large answers file, also on 32-bit systems; and the LF of a
// piped CR key, the key's up to the very end of its tail.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <string>

#include "emulation.h"
#include "expected_output.h"
#include "named_case.h"
#include "program_run.h"

namespace {

using namespace std::chrono_literals;

struct PipeKeyWaitCase : NamedCase<PipeKeyWaitCase> {
  std::string input;
  std::chrono::milliseconds inputDelay;
  bool inputNonBlocking;
  std::chrono::milliseconds inputHeldOpen;
  bool endsWhileInputOpen;
  std::string output;
};

class PipeKeyWait : public testing::TestWithParam<PipeKeyWaitCase> {};

TEST_P(PipeKeyWait, EndsOnTheByteAfterTheLineAndOnlyThen) {
  RunSetup setup;
  setup.inputDelay = GetParam().inputDelay;
  setup.inputNonBlocking = GetParam().inputNonBlocking;
  setup.inputHeldOpen = GetParam().inputHeldOpen;
  const ProgramRun run = runSilnia(GetParam().input, setup);
  EXPECT_EQ(run.endedWhileInputOpen, GetParam().endsWhileInputOpen);
  EXPECT_EQ(run.exitStatus, 0);
  EXPECT_EQ(run.standardOutput, GetParam().output);
  EXPECT_EQ(run.standardError, "");
}

// The delay lets a non-blocking read find nothing there yet.
INSTANTIATE_TEST_SUITE_P(Cases,
                         PipeKeyWait,
                         testing::Values(PipeKeyWaitCase{{"ByteAfterAVeryLongLine"},
                                                         std::string(300000, '0') + "7\nq",
                                                         0ms,
                                                         false,
                                                         10s,
                                                         true,
                                                         expected::resultRun("7", "5040")},
                                         PipeKeyWaitCase{{"CrKeyWithNothingAfterIt"},
                                                         "5\n\r",
                                                         0ms,
                                                         false,
                                                         10s,
                                                         true,
                                                         expected::resultRun("5", "120")},
                                         PipeKeyWaitCase{{"NonBlockingLineAndByte"},
                                                         "5\nq",
                                                         300ms,
                                                         true,
                                                         10s,
                                                         true,
                                                         expected::resultRun("5", "120")},
                                         PipeKeyWaitCase{{"NonBlockingNoByteAfterTheLine"},
                                                         "5\n",
                                                         300ms,
                                                         true,
                                                         1s,
                                                         false,
                                                         expected::resultRun("5", "120")}),
                         caseName);

TEST(LostOutputSigpipe, EndsTheRunBySigpipeWithNothingOnStandardError) {
  const ProgramRun run = runSilnia("5\n", RunSetup{"", StandardOutput::readerGoneSigpipeDefault});
  EXPECT_EQ(run.exitStatus, 128 + SIGPIPE);
  EXPECT_EQ(run.standardError, "");
}

struct ShellRun {
  std::string output;
  int status = -1;
  std::chrono::milliseconds duration{0};
};

// Runs `script` under sh with $0 the program and $1 a file of `input`; its
// standard output is captured. LeakSanitizer cannot work under strace's
// ptrace, so a sanitized build runs there without it.
ShellRun runUnderShell(const std::string& script, const std::string& input) {
  std::string path = "/tmp/silnia-shell-XXXXXX";
  const int file = mkstemp(path.data());
  if (file < 0 || write(file, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
    throw std::runtime_error("cannot write the input file");
  }
  close(file);
  const std::string command = "ASAN_OPTIONS=\"${ASAN_OPTIONS-}:detect_leaks=0\" sh -c '" + script +
                              "' '" + silniaProgramPath() + "' '" + path + "'";
  const auto start = std::chrono::steady_clock::now();
  std::FILE* shell = popen(command.c_str(), "r");
  if (shell == nullptr) {
    throw std::runtime_error("cannot start sh");
  }
  ShellRun run;
  std::array<char, 4096> chunk{};
  std::size_t count = 0;
  while ((count = std::fread(chunk.data(), 1, chunk.size(), shell)) > 0) {
    run.output.append(chunk.data(), count);
  }
  const int status = pclose(shell);
  run.duration = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  unlink(path.c_str());
  return run;
}

struct ShellCase : NamedCase<ShellCase> {
  std::string script;
  std::string input;
  std::string output;
  int status;
  std::chrono::milliseconds atLeast;
  std::chrono::milliseconds atMost = 60s;
};

class UnderShell : public testing::TestWithParam<ShellCase> {};

TEST_P(UnderShell, WritesExactOutputAndStatus) {
  const ShellRun run = runUnderShell(GetParam().script, GetParam().input);
  EXPECT_EQ(run.output, GetParam().output);
  EXPECT_EQ(run.status, GetParam().status);
  EXPECT_GE(run.duration, GetParam().atLeast);
  EXPECT_LE(run.duration, GetParam().atMost);
}

// strace fails a call of the program's own on the way: -P picks the reads
// of the input file. The program's poll reaches the system as poll or as
// ppoll, which aarch64 and qemu-user make instead. Under qemu-user strace
// sees qemu's host calls; those on the input file are the program's own.
// An injected EINTR, which leaves the remaining time unfilled, neither
// shortens nor lengthens the sleep, at its start or 4 s into it. What cat
// then prints shows where the run left the file.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    UnderShell,
    testing::Values(
        ShellCase{{"KilledDuringTheSleepLeavesTheNextAnswer"},
                  "{ timeout 1 \"$0\"; \"$0\"; } <\"$1\"",
                  "abc\n5\nk",
                  expected::invalidInputRun() + expected::resultRun("5", "120"),
                  0,
                  0ms},
        // The give-back after the line fails once; the one before the sleep
        // still leaves the next run at the byte after the line.
        ShellCase{{"KilledDuringTheSleepAfterAFailedGiveBack"},
                  "{ timeout 1 strace -o /dev/null -P \"$1\" -e trace=lseek,?_llseek "
                  "-e inject=lseek,?_llseek:error=EIO:when=1 \"$0\"; \"$0\"; } <\"$1\"",
                  "abc\n5\nk",
                  expected::invalidInputRun() + expected::resultRun("5", "120"),
                  0,
                  0ms},
        ShellCase{{"SleepInterrupted"},
                  "strace -o /dev/null -e trace=clock_nanosleep "
                  "-e inject=clock_nanosleep:error=EINTR:when=1 \"$0\" <\"$1\"",
                  "abc\n",
                  expected::invalidInputRun(),
                  1,
                  6000ms,
                  9000ms},
        ShellCase{{"SleepInterruptedLate"},
                  "strace -o /dev/null -e trace=clock_nanosleep "
                  "-e inject=clock_nanosleep:error=EINTR:delay_enter=4000000:when=1 \"$0\" <\"$1\"",
                  "abc\n",
                  expected::invalidInputRun(),
                  1,
                  6000ms,
                  9000ms},
        // The LF of a CR LF key that a pipe brings in a write of its own,
        // well within the key's 50 ms tail, is the key's too: cat must
        // not see it. What comes long after the run is cat's.
        ShellCase{{"LineFeedOfAPipedKeyComingSoonAfter"},
                  "{ printf \"5\\n\"; sleep 0.3; printf \"\\r\"; sleep 0.01; printf \"\\n\"; "
                  "sleep 0.3; printf \"7\\n\"; } | { \"$0\"; cat; }",
                  "",
                  expected::resultRun("5", "120") + "7\n",
                  0,
                  0ms},
        // The same, with the wait for that LF interrupted at once: it waits
        // on for the rest of the tail.
        ShellCase{{"LineFeedOfAPipedKeyAfterAnInterruptedWait"},
                  "{ printf \"5\\n\"; sleep 0.3; printf \"\\r\"; sleep 0.01; printf \"\\n\"; "
                  "sleep 0.3; printf \"7\\n\"; } | { strace -o /dev/null -e trace=poll,ppoll "
                  "-e inject=poll,ppoll:error=EINTR:when=1 \"$0\"; cat; }",
                  "",
                  expected::resultRun("5", "120") + "7\n",
                  0,
                  0ms},
        ShellCase{{"NoStandardInput"}, "\"$0\" <&-", "", expected::invalidInputRun(), 1, 6000ms},
        ShellCase{{"ReadInterrupted"},
                  "{ strace -o /dev/null -P \"$1\" -e trace=read "
                  "-e inject=read:error=EINTR:when=1 \"$0\"; cat; } <\"$1\"",
                  "5\nk7\n",
                  expected::resultRun("5", "120") + "7\n",
                  0,
                  0ms},
        ShellCase{{"ReadNotReady"},
                  "{ strace -o /dev/null -P \"$1\" -e trace=read "
                  "-e inject=read:error=EAGAIN:when=1 \"$0\"; cat; } <\"$1\"",
                  "5\nk7\n",
                  expected::resultRun("5", "120") + "7\n",
                  0,
                  0ms},
        ShellCase{{"ReadNotReadyAndItsWaitInterrupted"},
                  "{ strace -o /dev/null -P \"$1\" -e trace=read,poll,ppoll "
                  "-e inject=read:error=EAGAIN:when=1 "
                  "-e inject=poll,ppoll:error=EINTR:when=1 \"$0\"; cat; } <\"$1\"",
                  "5\nk7\n",
                  expected::resultRun("5", "120") + "7\n",
                  0,
                  0ms}),
    caseName);

// The answers copied to `offset` of the same file, a sparse one, and both
// runs started there, as dd leaves the shared position.
std::string twoRunsOnAnswersAt(const std::string& offset) {
  return R"(dd if="$1" of="$1" seek=)" + offset +
         R"( oflag=seek_bytes conv=notrunc 2>/dev/null && { dd skip=)" + offset +
         R"( iflag=skip_bytes count=0 2>/dev/null && "$0" && "$0"; } <"$1")";
}

// Each run gives back what it read past its key, so the next one finds its
// own answer: where the file is 2 GiB or more, where the answers lie past
// 2^31 or 2^32, and where the file is dated past January 2038, all beyond
// what 32-bit offsets and times hold.
std::string twoAnswers() { return "5\n\n7\n\n"; }
std::string twoResults() {
  return expected::resultRun("5", "120") + expected::resultRun("7", "5040");
}

INSTANTIATE_TEST_SUITE_P(
    LargeFiles,
    UnderShell,
    testing::Values(ShellCase{{"AnswersAtTheStartOfAThreeGibFile"},
                              "truncate -s 3G \"$1\" && { \"$0\" && \"$0\"; } <\"$1\"",
                              twoAnswers(),
                              twoResults(),
                              0,
                              0ms},
                    ShellCase{{"AnswersPastTwoGib"},
                              twoRunsOnAnswersAt("2147483652"),
                              twoAnswers(),
                              twoResults(),
                              0,
                              0ms},
                    ShellCase{{"AnswersPastFourGib"},
                              twoRunsOnAnswersAt("4294967300"),
                              twoAnswers(),
                              twoResults(),
                              0,
                              0ms},
                    ShellCase{
                        {"FileDatedPast2038"},
                        "touch -d 2040-01-01T00:00:00Z \"$1\" && { \"$0\" && \"$0\"; } <\"$1\"",
                        twoAnswers(),
                        twoResults(),
                        0,
                        0ms}),
    caseName);

struct TailEndCase : NamedCase<TailEndCase> {
  int leftMicroseconds;
  std::string nextReader;  // what cat gets after the run
};

class PipedKeyTailEnd : public testing::TestWithParam<TailEndCase> {};

// The wait for the LF of a piped CR key is interrupted once the LF is
// there, and the clock is moved on to just before the end of the key's
// 50 ms tail, or just past it: the LF is the key's while any of the tail
// is left, and the next reader's once none is.
TEST_P(PipedKeyTailEnd, TakesTheLineFeedOnlyWithinTheTail) {
  if (!testEmulator().empty()) {
    GTEST_SKIP() << "under an emulator, the preloaded library is not the program's";
  }
  const std::string script =
      "{ printf \"5\\n\\r\"; sleep 0.3; printf \"\\n\"; sleep 0.3; printf \"7\\n\"; } | "
      "{ LD_PRELOAD=" SILNIA_KEY_TAIL_CLOCK
      " ASAN_OPTIONS=\"${ASAN_OPTIONS-}:verify_asan_link_order=0\" SILNIA_TAIL_LEFT_MICROSECONDS=" +
      std::to_string(GetParam().leftMicroseconds) + " \"$0\"; cat; }";
  const ShellRun run = runUnderShell(script, "");
  EXPECT_EQ(run.output, expected::resultRun("5", "120") + GetParam().nextReader);
  EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases,
                         PipedKeyTailEnd,
                         testing::Values(TailEndCase{{"HalfAMillisecondLeft"}, 500, "7\n"},
                                         TailEndCase{{"HalfAMillisecondPast"}, -500, "\n7\n"}),
                         caseName);

}  // namespace
