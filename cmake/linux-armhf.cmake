# Cross build for 32-bit Arm Linux with hardware floating point (armhf),
# tested under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR arm)
set(crossTriplet arm-linux-gnueabihf)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
