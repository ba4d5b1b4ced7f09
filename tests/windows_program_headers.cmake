# What silnia.exe's headers must say, read with objdump -p. CHECK is one of:
#  imports: it runs on a plain Windows machine, so it may import only the
#    system's own KERNEL32.dll and msvcrt.dll;
#  language: its version resource is filed under Polish (0x0415), the
#    language of its strings, not under US English.
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE headers RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "objdump failed on ${PROGRAM}")
endif()

if(CHECK STREQUAL "imports")
  set(pattern "DLL Name: [^\r\n]+")
  set(prefix ".*DLL Name: ")
  set(expected "KERNEL32.dll;msvcrt.dll")
elseif(CHECK STREQUAL "language")
  set(pattern "Language Table:[^\n]*\n[^\n]*Entry: ID: 0x[0-9a-fA-F]+")
  set(prefix ".*Entry: ID: ")
  set(expected "0x000415")
else()
  message(FATAL_ERROR "unknown CHECK '${CHECK}'")
endif()

string(REGEX MATCHALL "${pattern}" lines "${headers}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "${prefix}" "" value "${line}")
  list(APPEND found "${value}")
endforeach()
list(SORT found CASE INSENSITIVE)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "silnia.exe ${CHECK}: '${found}'; expected '${expected}'")
endif()
message(STATUS "silnia.exe ${CHECK}: ${found}")
