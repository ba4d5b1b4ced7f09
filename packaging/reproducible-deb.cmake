# Run by cpack after it has made the Debian package (CPACK_POST_BUILD_SCRIPTS).
# CPack writes the ar members of the .deb with the modes that the umask
# gives them; dpkg-deb packs them as Debian does, owned by root, with
# modes that no umask changes and the times of SOURCE_DATE_EPOCH, which
# reproducible-time.cmake has set.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/reproducible-deb")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${package}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(GLOB_RECURSE entries LIST_DIRECTORIES true "${tree}/*")
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY "${entry}")
      file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
           OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  file(CHMOD "${tree}" DIRECTORY_PERMISSIONS
       OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  file(GLOB controlFiles "${tree}/DEBIAN/*")
  file(CHMOD ${controlFiles} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  # Debian's own compressor, on one thread: xz's output depends on the
  # number of threads, which dpkg-deb otherwise takes from the cores.
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --threads-max=1 --build "${tree}"
                          "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
