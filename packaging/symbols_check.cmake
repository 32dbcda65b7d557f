# cmake -DLIBRARY=<built shared library> -DSYMBOLS=debian/<package>.symbols -P symbols_check.cmake
# Fails when the library's exported functions and the Debian symbols file differ either way: a
# call added to the library must be added to its package's symbols file, one gone taken out
# (and the SONAME raised).
cmake_minimum_required(VERSION 3.25)
find_program(NM NAMES nm REQUIRED)
execute_process(COMMAND ${NM} -D --defined-only --format=posix ${LIBRARY}
                OUTPUT_VARIABLE dynamic RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "nm -D ${LIBRARY} failed")
endif()
string(REGEX MATCHALL "(^|\n)[A-Za-z_][A-Za-z0-9_]* [TtWi] " lines "${dynamic}")
set(exported)
foreach(l ${lines})
  string(REGEX REPLACE "^\n?([A-Za-z0-9_]+) .*" "\\1" name "${l}")
  list(APPEND exported ${name})
endforeach()

file(STRINGS ${SYMBOLS} entries REGEX "^ [^ ]+@Base ")
set(listed)
foreach(e ${entries})
  string(REGEX REPLACE "^ ([^ @]+)@Base .*" "\\1" name "${e}")
  list(APPEND listed ${name})
endforeach()

set(unlisted ${exported})
list(REMOVE_ITEM unlisted ${listed})
set(gone ${listed})
list(REMOVE_ITEM gone ${exported})
list(LENGTH exported n)
if(n EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} exports no function")
endif()
if(unlisted OR gone)
  string(REPLACE ";" ", " unlisted "${unlisted}")
  string(REPLACE ";" ", " gone "${gone}")
  message(FATAL_ERROR "${SYMBOLS} and ${LIBRARY} differ:\n"
                      "  exported, not in the symbols file: ${unlisted}\n"
                      "  in the symbols file, not exported: ${gone}")
endif()
message(STATUS "${n} exported functions, each in ${SYMBOLS}")
