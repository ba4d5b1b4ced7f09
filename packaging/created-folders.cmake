# Run by the install before it copies a file: writes, deepest first, each
# folder that it is about to create to install_folders.txt beside
# install_manifest.txt, so that a removal takes those and no folder that
# was there before. Folders that an earlier install noted stay noted, as
# they are still the install's. Set by the caller: silniaFolders, the
# destinations; silniaBuildDir, where the manifest goes.
if(CMAKE_INSTALL_COMPONENT)
  set(folderList "${silniaBuildDir}/install_folders_${CMAKE_INSTALL_COMPONENT}.txt")
else()
  set(folderList "${silniaBuildDir}/install_folders.txt")
endif()
set(created "")
if(EXISTS "${folderList}")
  file(STRINGS "${folderList}" created)
endif()
foreach(folder IN LISTS silniaFolders)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  set(folder "$ENV{DESTDIR}${folder}")
  while(NOT IS_DIRECTORY "${folder}")
    list(APPEND created "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES created)
# A folder's path sorts before those within it.
list(SORT created ORDER DESCENDING)
list(JOIN created "\n" lines)
file(WRITE "${folderList}" "${lines}")
