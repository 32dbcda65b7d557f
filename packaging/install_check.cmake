# `cmake --install BUILD --prefix DIR` into a fresh DIR: the installed files name DIR, not the
# prefix the build was configured with, and the programs find their libraries from there.
#   cmake -DBUILD=<build> -DDIR=<empty folder> -P install_check.cmake
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${DIR}
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${err}")
endif()
include(GNUInstallDirs)  # the library folder a prefix outside /usr gets
set(failures)
file(READ ${DIR}/lib/systemd/user/tarvex-poll@.service unit)
if(NOT unit MATCHES "\nExecStart=${DIR}/bin/tarvex ")
  list(APPEND failures "the poll unit does not start ${DIR}/bin/tarvex")
endif()
foreach(pc tarvexdll vornaconv)
  file(READ ${DIR}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/${pc}.pc text)
  if(NOT text MATCHES "\nlibdir=${DIR}/${CMAKE_INSTALL_LIBDIR}\n" OR NOT text MATCHES "\nincludedir=${DIR}/include/tarvex\n")
    list(APPEND failures "${pc}.pc does not point into ${DIR}")
  endif()
endforeach()
file(READ_ELF ${DIR}/lib/tarvex/TarvexApp RUNPATH app)
if(NOT app MATCHES "^\\$ORIGIN(:|;|$)")
  list(APPEND failures "TarvexApp's RUNPATH \"${app}\" does not name its own folder")
endif()
if(NOT EXISTS ${DIR}/etc/tarvex/TarvexDll.ini)
  list(APPEND failures "no etc/tarvex/TarvexDll.ini")
endif()
# Run from there, with nothing but RUNPATH to find libTarvexDll.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH ${DIR}/bin/tarvex --version
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "^tarvex ")
  list(APPEND failures "${DIR}/bin/tarvex --version: ${rc} ${out}${err}")
endif()
file(REMOVE_RECURSE ${DIR})
if(failures)
  list(JOIN failures "\n  " failures)
  message(FATAL_ERROR "install with --prefix:\n  ${failures}")
endif()
