# What a cross build for another Linux processor needs, once
# CMAKE_SYSTEM_PROCESSOR names it: Debian's cross compiler for it, its
# libraries under /usr/<triplet>, and qemu-user to run the tests. qemu finds
# those libraries through QEMU_LD_PREFIX; the programs that the tests start
# run through binfmt_misc. A toolchain file names crossTriplet where
# Debian's differs from <processor>-linux-gnu, and sets crossRunsNatively
# where the build machine's kernel runs the programs itself.
set(CMAKE_SYSTEM_NAME Linux)
if(NOT crossTriplet)
  set(crossTriplet ${CMAKE_SYSTEM_PROCESSOR}-linux-gnu)
endif()

set(CMAKE_C_COMPILER ${crossTriplet}-gcc)
set(CMAKE_CXX_COMPILER ${crossTriplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${crossTriplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT crossRunsNatively)
  set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR})
endif()
