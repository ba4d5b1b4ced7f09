# Cross build for little-endian 64-bit POWER Linux (ppc64el), tested under
# qemu-user.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(crossTriplet powerpc64le-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
