# A plain `cmake -S . -B build`, with no build type named anywhere, gives a
# Release build. Run as cmake -DSOURCE_DIR=... -DBUILD_DIR=...
# -DGENERATOR=... -P plain_build_type.cmake.
file(REMOVE_RECURSE "${BUILD_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=CMAKE_BUILD_TYPE
          ${CMAKE_COMMAND} -S "${SOURCE_DIR}" -B "${BUILD_DIR}" -G "${GENERATOR}"
  RESULT_VARIABLE status
  OUTPUT_QUIET
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake -S ${SOURCE_DIR} -B ${BUILD_DIR} failed:\n${errors}")
endif()
file(STRINGS "${BUILD_DIR}/CMakeCache.txt" buildType REGEX "^CMAKE_BUILD_TYPE:")
file(REMOVE_RECURSE "${BUILD_DIR}")
if(NOT buildType STREQUAL "CMAKE_BUILD_TYPE:STRING=Release")
  message(FATAL_ERROR "a plain configure gives '${buildType}', not a Release build")
endif()
