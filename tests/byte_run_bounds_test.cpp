// The skip over a run reads only the text's own bytes, whatever the run's
// length and wherever the text begins: each text stands right after or
// right before memory that cannot be read, where a read past it faults.
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "named_case.h"
#include "number_line.h"

namespace {

// Marks every byte but a blank, one by one.
byteRun::Word notBlank(byteRun::Word word) {
  byteRun::Word marks = 0;
  for (unsigned shift = 0; shift < 64; shift += 8) {
    if ((word >> shift & 0xFFU) != ' ') {
      marks |= byteRun::Word{0x80} << shift;
    }
  }
  return marks;
}

// One page that can be read, between two that cannot.
class GuardedPage {
 public:
  GuardedPage() : pageSize(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
    void* pages = mmap(nullptr, 3 * pageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED) {
      throw std::runtime_error("no pages");
    }
    start = static_cast<char*>(pages);
    if (mprotect(start + pageSize, pageSize, PROT_READ | PROT_WRITE) != 0) {
      munmap(start, 3 * pageSize);
      throw std::runtime_error("no page to read");
    }
  }
  GuardedPage(const GuardedPage&) = delete;
  GuardedPage& operator=(const GuardedPage&) = delete;
  ~GuardedPage() { munmap(start, 3 * pageSize); }

  // The text copied to the page's start, or so that it ends with the page.
  std::string_view place(const std::string& text, bool atTheEnd) {
    char* const page = start + pageSize;
    char* const at = atTheEnd ? page + pageSize - text.size() : page;
    std::copy(text.begin(), text.end(), at);
    return {at, text.size()};
  }

 private:
  std::size_t pageSize;
  char* start = nullptr;
};

struct Placement : NamedCase<Placement> {
  bool atTheEnd;
};

class ByteRunBounds : public testing::TestWithParam<Placement> {};

// Runs around each boundary of a word and of a step of four words, from
// each of eight starting bytes, with and without a stray byte after them.
TEST_P(ByteRunBounds, ReadsOnlyTheTextsOwnBytes) {
  GuardedPage page;
  for (std::size_t from = 0; from < 8; ++from) {
    for (std::size_t run = 0; run <= 100; ++run) {
      for (const char* after : {"", "x", "x "}) {
        const std::string text = std::string(from, 'x') + std::string(run, ' ') + after;
        SCOPED_TRACE("from " + std::to_string(from) + ", run " + std::to_string(run) +
                     ", after it \"" + after + "\"");
        const std::string_view placed = page.place(text, GetParam().atTheEnd);
        EXPECT_EQ(byteRun::skipUntilStray(notBlank, placed, from), from + run);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Placements,
                         ByteRunBounds,
                         testing::Values(Placement{{"AfterUnreadableMemory"}, false},
                                         Placement{{"BeforeUnreadableMemory"}, true}),
                         caseName);

}  // namespace
