// Standard output written with write(2) on POSIX: a full pipe, also a
// non-blocking one, is waited on until its reader takes the bytes; a
// signal during the wait or the write changes nothing; a reader that has
// gone ends it with EPIPE, and a wait that the system refuses with the
// wait's own cause; and the file's flags stay as they were. A descriptor
// open for reading alone is named so; a socket of records gets the bytes
// and no empty record after them.
#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>

#include "standard_handles.h"
#include "stream_causes.h"

#include "named_case.h"

namespace {

using namespace std::chrono_literals;

// One side empties the pipe until its end; the other closes the read end with nothing read, which
// a writer sees as EPIPE.
enum class Reader { takesAll, leaves };

// The last two fields are what writeStandardOutput must return: in these cases either the whole
// count with error 0, or 0 bytes with the errno that stopped it.
struct WriteCase : NamedCase<WriteCase> {
  bool nonBlocking;
  bool full;
  bool signalWhileWaiting;
  bool pollCannotWait;  // poll fails with EINVAL: no descriptor is allowed
  Reader reader;
  std::size_t count;
  std::size_t taken;
  int error;
};

// An empty handler still interrupts a blocked call; with SIG_IGN the signal would be dropped and
// no call would see EINTR.
void ignoreSignal(int /*signal*/) {}

// Writes zeros until the pipe takes no more and returns how many went in. O_NONBLOCK is set just
// for this: a blocking write would hang on the full pipe, since no reader runs yet.
std::size_t fill(int descriptor) {
  const int flags = fcntl(descriptor, F_GETFL);
  fcntl(descriptor, F_SETFL, flags | O_NONBLOCK);
  const std::array<char, 4096> filler{};
  std::size_t filled = 0;
  ssize_t written = 0;
  while ((written = write(descriptor, filler.data(), filler.size())) > 0) {
    filled += static_cast<std::size_t>(written);
  }
  // The duplicate on standard output shares these flags, so a flag left on would turn the blocking
  // cases into non-blocking ones.
  fcntl(descriptor, F_SETFL, flags);
  return filled;
}

// Reading a pipe ends at 0 only when no write end is left open, so the caller must close both
// ends[1] and its duplicate on standard output before it joins the reader.
std::string readAll(int descriptor) {
  std::string bytes;
  std::array<char, 4096> chunk{};
  ssize_t count = 0;
  while ((count = read(descriptor, chunk.data(), chunk.size())) > 0) {
    bytes.append(chunk.data(), static_cast<std::size_t>(count));
  }
  return bytes;
}

// Standard output of this process goes to a pipe for one call.
class StandardOutputWrite : public testing::TestWithParam<WriteCase> {
 protected:
  void SetUp() override {
    // Without this, a write to a pipe whose reader has gone would kill the test process instead of
    // failing with EPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    struct sigaction interrupting {};
    interrupting.sa_handler = ignoreSignal;  // no SA_RESTART: calls end with EINTR
    sigaction(SIGUSR1, &interrupting, &previousUsr1);
    ASSERT_EQ(pipe(ends.data()), 0);
    if (GetParam().nonBlocking) {
      fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
    }
    // Text still buffered by stdio must leave for the real output now, or a later flush would mix
    // it into the pipe's bytes.
    std::fflush(stdout);
    savedOutput = dup(STDOUT_FILENO);
    dup2(ends[1], STDOUT_FILENO);
  }

  void TearDown() override {
    sigaction(SIGUSR1, &previousUsr1, nullptr);
    std::signal(SIGPIPE, SIG_DFL);
  }

  // Each test body calls this itself, before its checks, so that their messages reach the real
  // output. It also closes the pipe's duplicate on descriptor 1.
  void restoreOutput() const {
    dup2(savedOutput, STDOUT_FILENO);
    close(savedOutput);
  }

  std::array<int, 2> ends{};
  int savedOutput = -1;
  struct sigaction previousUsr1 {};
};

TEST_P(StandardOutputWrite, TakesEveryByteOnceOrNamesTheCause) {
  const WriteCase& testCase = GetParam();
  const int flagsBefore = fcntl(ends[1], F_GETFL);
  const std::size_t filled = testCase.full ? fill(ends[1]) : 0;
  const std::string bytes(testCase.count, 'b');
  // The signal is aimed at the thread that writes; one sent to the whole process could be
  // delivered to the reader's thread and interrupt nothing.
  const pthread_t writer = pthread_self();
  std::string received;
  std::thread reader([&] {
    // Gives the write time to block on the full pipe before anything happens at the other end.
    std::this_thread::sleep_for(100ms);
    if (testCase.signalWhileWaiting) {
      pthread_kill(writer, SIGUSR1);
      // The pipe stays full for a while after the signal, so the write has to go back to waiting.
      std::this_thread::sleep_for(100ms);
    }
    if (testCase.reader == Reader::leaves) {
      close(ends[0]);
    } else {
      received = readAll(ends[0]);
      close(ends[0]);
    }
  });

  rlimit descriptors{};
  getrlimit(RLIMIT_NOFILE, &descriptors);
  if (testCase.pollCannotWait) {
    // Only the soft limit drops to 0. Descriptors already open keep working, and the unchanged
    // hard limit lets the soft one be raised again.
    const rlimit none{0, descriptors.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
  }
  const OutputWritten written = writeStandardOutput(bytes.data(), bytes.size());
  // Has to come before restoreOutput: under a limit of 0, dup2 onto descriptor 1 would fail.
  setrlimit(RLIMIT_NOFILE, &descriptors);
  restoreOutput();
  const int flagsAfter = fcntl(ends[1], F_GETFL);
  // The last write end: until it is closed, readAll does not return and the join would hang.
  close(ends[1]);
  reader.join();

  EXPECT_EQ(written.taken, testCase.taken);
  EXPECT_EQ(written.error, testCase.error);
  EXPECT_EQ(flagsAfter, flagsBefore);
  if (testCase.reader == Reader::takesAll) {
    // The filler, then what the write took; compared whole, printed short.
    const std::string expected = std::string(filled, '\0') + bytes.substr(0, testCase.taken);
    EXPECT_EQ(received.size(), expected.size());
    EXPECT_TRUE(received == expected);
  }
}

// The 100000 bytes are more than the 65536 a Linux pipe holds by default, so a non-blocking write
// can place only part of them at a time and has to wait between the parts.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    StandardOutputWrite,
    testing::Values(
        WriteCase{{"EmptyPipe"}, false, false, false, false, Reader::takesAll, 100, 100, 0},
        WriteCase{{"OneByte"}, false, false, false, false, Reader::takesAll, 1, 1, 0},
        WriteCase{
            {"FullNonBlockingPipe"}, true, true, false, false, Reader::takesAll, 100000, 100000, 0},
        WriteCase{{"SignalDuringTheWaitOfANonBlockingPipe"},
                  true,
                  true,
                  true,
                  false,
                  Reader::takesAll,
                  5,
                  5,
                  0},
        WriteCase{{"SignalDuringTheWriteOfABlockingPipe"},
                  false,
                  true,
                  true,
                  false,
                  Reader::takesAll,
                  5,
                  5,
                  0},
        WriteCase{{"PollThatCannotWaitEndsTheWrite"},
                  true,
                  true,
                  false,
                  true,
                  Reader::takesAll,
                  5,
                  0,
                  EINVAL},
        WriteCase{{"ReaderLeavesAFullNonBlockingPipe"},
                  true,
                  true,
                  false,
                  false,
                  Reader::leaves,
                  5,
                  0,
                  EPIPE},
        WriteCase{{"ReaderLeavesAFullBlockingPipe"},
                  false,
                  true,
                  false,
                  false,
                  Reader::leaves,
                  5,
                  0,
                  EPIPE}),
    caseName);

// A closed standard output names its cause and takes nothing.
TEST(StandardOutputWriteClosed, TakesNothingAndNamesTheClosedDescriptor) {
  std::fflush(stdout);
  const int savedOutput = dup(STDOUT_FILENO);
  close(STDOUT_FILENO);
  const OutputWritten written = writeStandardOutput("5", 1);
  const int closeError = closeStandardOutput();
  // Nothing may be opened between the close and this line, as it could be given descriptor 1. The
  // checks come after it because a failure message needs the real output.
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  EXPECT_EQ(written.taken, 0U);
  EXPECT_EQ(written.error, EBADF);
  EXPECT_EQ(closeError, EBADF);
}

// The read end of a pipe carries no flag but its access mode, read-only:
// the write is refused as on a closed descriptor, and named apart from it.
TEST(StandardOutputWriteReadEnd, TakesNothingAndNamesTheDescriptorReadOnly) {
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe(ends.data()), 0);
  std::fflush(stdout);
  const int savedOutput = dup(STDOUT_FILENO);
  dup2(ends[0], STDOUT_FILENO);
  const OutputWritten written = writeStandardOutput("5", 1);
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(written.taken, 0U);
  EXPECT_EQ(written.error, outputOpenForReadingOnly);
}

// A socket that keeps each write a record of its own: the bytes leave in
// one record, and no empty record follows, which its reader would take
// for the end.
TEST(StandardOutputWriteRecords, SendsTheBytesAndNoEmptyRecord) {
  std::array<int, 2> ends{};
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends.data()), 0);
  std::fflush(stdout);
  const int savedOutput = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  const OutputWritten written = writeStandardOutput("120\n", 4);
  dup2(savedOutput, STDOUT_FILENO);
  close(savedOutput);
  std::array<char, 16> record{};
  const ssize_t first = recv(ends[0], record.data(), record.size(), MSG_DONTWAIT);
  const ssize_t second = recv(ends[0], record.data() + 8, 8, MSG_DONTWAIT);
  const int secondError = errno;
  close(ends[0]);
  close(ends[1]);
  EXPECT_EQ(written.taken, 4U);
  EXPECT_EQ(written.error, 0);
  ASSERT_EQ(first, 4);
  EXPECT_EQ(std::string(record.data(), 4), "120\n");
  EXPECT_EQ(second, -1);
  EXPECT_EQ(secondError, EAGAIN);
}

}  // namespace
