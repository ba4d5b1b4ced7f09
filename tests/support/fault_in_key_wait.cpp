// Preloaded into the program by a terminal test: the wait's second look for
// a pending stop faults, as a bug in the wait would, with a real SIGSEGV
// from a page that cannot be written.
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>

extern "C" int sigpending(sigset_t* set) {
  static int calls = 0;
  if (++calls == 2) {
    const auto pageSize = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    void* page = mmap(nullptr, pageSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile char*>(page) = 1;
  }
  // The system's own answer otherwise; the kernel's set is _NSIG bits.
  sigemptyset(set);
  return static_cast<int>(syscall(SYS_rt_sigpending, set, _NSIG / 8));
}
