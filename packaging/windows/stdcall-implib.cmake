# After the 32-bit link of TarvexDll.dll / VornaConv.dll (exported with --kill-at, by the plain
# names Visual Basic's Declare asks for): the .def the linker wrote lists each call as
# `Name = Name@N`; this turns it into the decorated names (`Name@N`) and makes the import
# library from it with dlltool --kill-at, so a C caller compiled with the header (which asks for
# _Name@N) links and imports the plain name. The linker's own import library would hold the
# plain names only.
#   cmake -DDEF=lib/X.def -DDLL=X.dll -DIMPLIB=lib/libX.dll.a -DDLLTOOL=i686-w64-mingw32-dlltool -P stdcall-implib.cmake
file(STRINGS ${DEF} lines)
set(out)
set(decorated 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+[A-Za-z0-9_]+ = ([A-Za-z0-9_]+@[0-9]+)(.*)$")
    set(line "    ${CMAKE_MATCH_1}${CMAKE_MATCH_2}")
    math(EXPR decorated "${decorated} + 1")
  elseif(line MATCHES "^[ \t]+[A-Za-z0-9_]+@[0-9]+")
    math(EXPR decorated "${decorated} + 1")
  endif()
  string(APPEND out "${line}\n")
endforeach()
if(decorated EQUAL 0)
  message(FATAL_ERROR "${DEF} names no stdcall call (Name@N): is the header's calling convention gone?")
endif()
file(WRITE ${DEF} "${out}")
execute_process(COMMAND ${DLLTOOL} --kill-at -d ${DEF} -D ${DLL} -l ${IMPLIB} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${DLLTOOL} failed on ${DEF}")
endif()
