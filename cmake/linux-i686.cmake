# Cross build for 32-bit x86 Linux (i386). An x86-64 kernel runs its
# programs itself, with Debian's libc6-i386 and lib32stdc++6, as it runs an
# i386 userland: no emulator, so strace sees the program's own calls.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(crossRunsNatively ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
