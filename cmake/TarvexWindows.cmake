# What the Windows build adds: GoogleTest built for the target, the run-time linked in, Qt's
# plug-ins beside the programs, and the list of test folders that run under Wine.

# The test folders that run under Wine: those that need neither Qt nor a pseudo-terminal, and
# with Qt the window tests that need no POSIX call (docs/windows.md lists the others).
set(TARVEX_WINDOWS_TEST_DIRS
  ${CMAKE_SOURCE_DIR}/tests/core ${CMAKE_SOURCE_DIR}/tests/link ${CMAKE_SOURCE_DIR}/tests/sim
  ${CMAKE_SOURCE_DIR}/tests/vornaconv ${CMAKE_SOURCE_DIR}/tests/windows)
if(Qt6_FOUND)
  foreach(d ui host connect exchange polling toolbox hn700 kvplugins dialplugin)
    list(APPEND TARVEX_WINDOWS_TEST_DIRS ${CMAKE_SOURCE_DIR}/tests/${d})
  endforeach()
endif()

# Debian ships GoogleTest as sources only for other targets; build them with ours.
function(tarvex_windows_gtest)
  set(src /usr/src/googletest)
  if(NOT EXISTS ${src}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources missing in ${src}: run scripts/setup (package googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
  add_subdirectory(${src} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  # GoogleTest's own CMake names them GTest::gtest and GTest::gtest_main already.
endfunction()

# The compiler's own run-time (C and C++ library, unwinder, threads) is linked into every program
# and DLL: a DLL then loads from any folder (LoadLibrary by full path from a caller elsewhere)
# and the program folder needs no compiler DLLs. The Qt DLLs of scripts/qt-mingw are built so too.
add_link_options(-static)
enable_language(RC)

# Qt's platform and style plug-ins beside the programs and the test programs, where Qt looks for
# them (the folder of the program).
if(Qt6_FOUND)
  foreach(dir ${TARVEX_BIN_DIR} ${CMAKE_BINARY_DIR}/tests-bin ${CMAKE_BINARY_DIR}/packaging)
    file(COPY ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/platforms ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/styles
         DESTINATION ${dir} FILES_MATCHING PATTERN "*.dll")
  endforeach()
endif()

# On 32-bit Windows the calls of TarvexDll and VornaConv are stdcall (TARVEX_CALL, VORNA_CALL):
# exported by their plain names (--kill-at), as Visual Basic's Declare finds them, with an import
# library that maps the decorated names a C caller of the header asks for onto them
# (packaging/windows/stdcall-implib.cmake). Called where the target is made.
function(tarvex_windows_stdcall_exports target)
  if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
    return()
  endif()
  target_link_options(${target} PRIVATE "LINKER:--kill-at")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DDEF=${CMAKE_BINARY_DIR}/lib/${target}.def -DDLL=$<TARGET_FILE_NAME:${target}>
            -DIMPLIB=$<TARGET_LINKER_FILE:${target}> -DDLLTOOL=${TARVEX_MINGW_TRIPLET}-dlltool
            -P ${CMAKE_SOURCE_DIR}/packaging/windows/stdcall-implib.cmake
    VERBATIM)
endfunction()

# A Windows program finds its DLLs in its own folder: a test program gets copies of the ones it
# links (the build's own and Qt's), as a user's folder would hold them.
function(tarvex_windows_test_dlls target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E "$<IF:$<BOOL:$<TARGET_RUNTIME_DLLS:${target}>>,copy_if_different;$<TARGET_RUNTIME_DLLS:${target}>;$<TARGET_FILE_DIR:${target}>,true>"
    COMMAND_EXPAND_LISTS VERBATIM)
endfunction()

# The header-only libraries of Debian (logging, formatting, options, JSON) serve the target as
# they are: a folder of links to them stands in for the target's include folder, which holds
# none. Only these folders, never the host's C library headers.
set(tarvex_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${tarvex_host_headers})
foreach(lib spdlog fmt CLI nlohmann asio asio.hpp)
  if(EXISTS /usr/include/${lib} AND NOT EXISTS ${tarvex_host_headers}/${lib})
    file(CREATE_LINK /usr/include/${lib} ${tarvex_host_headers}/${lib} SYMBOLIC)
  endif()
endforeach()
include_directories(SYSTEM ${tarvex_host_headers})

# find_package() of those libraries finds a small package of ours that points at the same folder
# of links (Debian's own package files would add the host's /usr/include to the target's build).
function(tarvex_windows_header_package name target)
  set(dir ${CMAKE_BINARY_DIR}/host-packages/${name})
  file(WRITE ${dir}/${name}Config.cmake
    "if(NOT TARGET ${target})\n"
    "  add_library(${target} INTERFACE IMPORTED)\n"
    "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES \"${tarvex_host_headers}\")\n"
    "endif()\n")
  set(${name}_DIR ${dir} CACHE PATH "" FORCE)
endfunction()
tarvex_windows_header_package(CLI11 CLI11::CLI11)
tarvex_windows_header_package(nlohmann_json nlohmann_json::nlohmann_json)
tarvex_windows_header_package(spdlog spdlog::spdlog_header_only)
