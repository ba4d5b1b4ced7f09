# Run by cpack after it has installed and stripped the files, before it
# packs them (CPACK_PRE_BUILD_SCRIPTS), so that DEBIAN/md5sums sums the
# bytes that ship. CPack's plain strip leaves the compilers' .comment
# section, which lintian counts as unneeded; Debian's dh_strip removes it.
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "no program in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_SILNIA_STRIP}" --remove-section=.comment "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
