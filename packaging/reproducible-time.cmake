# Included by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), so that a
# package does not depend on when, where or under which time zone it was
# made.
# The ZIP stores local times.
set(ENV{TZ} UTC)
# A distribution's builder sets SOURCE_DATE_EPOCH; otherwise the time of
# the last commit stands in, or without .git that of the newest changelog
# entry, as Debian's own tool reads it. Every package asks for that tool,
# also where another time wins, so that a missing dpkg-dev shows at once.
find_program(SILNIA_DPKG_PARSECHANGELOG dpkg-parsechangelog)
if(NOT SILNIA_DPKG_PARSECHANGELOG)
  message(FATAL_ERROR "making a package needs dpkg-parsechangelog: apt-get install dpkg-dev")
endif()
execute_process(COMMAND "${SILNIA_DPKG_PARSECHANGELOG}" -l "${CPACK_SILNIA_CHANGELOG}" -STimestamp
                OUTPUT_VARIABLE changelogTime OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(sourceTime "${changelogTime}")
  if(EXISTS "${CPACK_SILNIA_SOURCE_DIR}/.git")
    execute_process(COMMAND git -C "${CPACK_SILNIA_SOURCE_DIR}" log -1 --format=%ct
                    OUTPUT_VARIABLE commitTime OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE gitStatus ERROR_QUIET)
    if(gitStatus EQUAL 0 AND commitTime MATCHES "^[0-9]+$")
      set(sourceTime "${commitTime}")
    endif()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${sourceTime}")
endif()
