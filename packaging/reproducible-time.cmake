# Included by cpack before it packs (CPACK_PROJECT_CONFIG_FILE), so that a
# package does not depend on when, where or under which time zone it was
# made.
# The ZIP stores local times.
set(ENV{TZ} UTC)
# A distribution's builder sets SOURCE_DATE_EPOCH; otherwise the time of
# the last commit stands in, or without .git that of the newest changelog
# entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  set(sourceTime "${CPACK_SILNIA_CHANGELOG_TIME}")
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
