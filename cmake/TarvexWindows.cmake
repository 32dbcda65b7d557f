# What the Windows build adds: GoogleTest built for the target, the compiler's runtime DLLs beside
# the programs, and the list of test folders that hold no window tests.

# The test folders whose programs need neither Qt nor a pseudo-terminal.
set(TARVEX_PORTABLE_TEST_DIRS
  ${CMAKE_SOURCE_DIR}/tests/core ${CMAKE_SOURCE_DIR}/tests/link ${CMAKE_SOURCE_DIR}/tests/sim
  ${CMAKE_SOURCE_DIR}/tests/vornaconv ${CMAKE_SOURCE_DIR}/tests/windows)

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

# The compiler's own runtime (C++ library, unwinder, threads), shipped beside what needs it.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libstdc++-6.dll
                OUTPUT_VARIABLE tarvex_stdcxx_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libgcc_s_seh-1.dll
                OUTPUT_VARIABLE tarvex_gcc_dll OUTPUT_STRIP_TRAILING_WHITESPACE)
find_file(tarvex_winpthread_dll libwinpthread-1.dll
          PATHS /usr/${TARVEX_MINGW_TRIPLET}/lib /usr/${TARVEX_MINGW_TRIPLET}/bin NO_DEFAULT_PATH)
set(TARVEX_RUNTIME_DLLS ${tarvex_stdcxx_dll} ${tarvex_gcc_dll} ${tarvex_winpthread_dll})
foreach(dll ${TARVEX_RUNTIME_DLLS})
  if(NOT EXISTS "${dll}")
    message(FATAL_ERROR "runtime DLL not found: ${dll} (is g++-mingw-w64-x86-64-posix installed?)")
  endif()
endforeach()
file(COPY ${TARVEX_RUNTIME_DLLS} DESTINATION ${TARVEX_BIN_DIR})

# A Windows program finds its DLLs in its own folder: a test program gets copies of the ones it
# links (the build's own and the runtime), as a user's folder would hold them.
function(tarvex_windows_test_dlls target)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${TARVEX_RUNTIME_DLLS} $<TARGET_RUNTIME_DLLS:${target}>
            $<TARGET_FILE_DIR:${target}>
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

# build-windows/dist: what a Windows user unpacks. Made once every target is known.
function(tarvex_windows_dist)
  set(dist ${CMAKE_BINARY_DIR}/dist)
  set(programs)
  set(shipped)
  foreach(t TarvexDll VornaConv tarvex tarvex-sim vorna2txt vorna-sample tarvex-democfg)
    if(TARGET ${t})
      list(APPEND programs $<TARGET_FILE:${t}>)
      list(APPEND shipped ${dist}/$<TARGET_FILE_NAME:${t}>)
    endif()
  endforeach()
  foreach(dll ${TARVEX_RUNTIME_DLLS})
    get_filename_component(name ${dll} NAME)
    list(APPEND shipped ${dist}/${name})
  endforeach()
  add_custom_target(dist ALL
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dist}/include ${dist}/lib
    COMMAND ${CMAKE_COMMAND} -E copy ${programs} ${TARVEX_RUNTIME_DLLS} ${dist}
    # The build keeps its debug information; the user's copy goes without.
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${shipped}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/cmake/windows/README.txt ${dist}
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/link/include/tarvex.h
            ${CMAKE_SOURCE_DIR}/vornaconv/include/vornaconv.h ${dist}/include
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:TarvexDll> $<TARGET_LINKER_FILE:VornaConv> ${dist}/lib
    COMMENT "Windows folder to unpack: ${dist}"
    VERBATIM)
  foreach(t TarvexDll VornaConv tarvex tarvex-sim vorna2txt vorna-sample tarvex-democfg)
    if(TARGET ${t})
      add_dependencies(dist ${t})
    endif()
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tarvex_windows_dist)
