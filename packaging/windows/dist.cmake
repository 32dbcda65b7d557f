# build-windows/dist: what a Windows user unpacks, and what the installer installs. The C and C++
# run-time is linked into every program and DLL, so the folder holds no compiler DLLs; the Qt
# DLLs, the windows platform plug-in and the style plug-in sit where Qt looks for them, beside
# the program. scripts/windows-checks lists every DLL each file imports against this folder and
# what Windows itself provides.
set(dist ${CMAKE_BINARY_DIR}/dist)
set(copy_binaries)
set(shipped)
foreach(t ${tarvex_windows_dist_binaries})
  list(APPEND copy_binaries $<TARGET_FILE:${t}>)
  list(APPEND shipped ${dist}/$<TARGET_FILE_NAME:${t}>)
endforeach()
set(copy_plugins)
foreach(t ${tarvex_windows_plugins})
  list(APPEND copy_plugins $<TARGET_FILE:${t}>)
  list(APPEND shipped ${dist}/ToolBox/$<TARGET_FILE_NAME:${t}>)
endforeach()
set(readme ${CMAKE_SOURCE_DIR}/cmake/windows/README.txt)
# The .lib files for other compilers: LLVM's dlltool writes the short import members Microsoft's
# linkers write themselves (a 32-bit caller linked with /SAFESEH takes them; GNU dlltool's long
# members it refuses); GNU dlltool where LLVM's is not installed.
find_program(TARVEX_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-19 llvm-dlltool-16 llvm-dlltool-14)
set(kill_at)
set(dlltool ${TARVEX_MINGW_TRIPLET}-dlltool)
if(TARVEX_LLVM_DLLTOOL)
  set(dlltool ${TARVEX_LLVM_DLLTOOL} -m i386:x86-64)
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(readme ${CMAKE_SOURCE_DIR}/cmake/windows/README32.txt)
  # The .def lists the stdcall calls decorated (Name@N); the .lib imports them by the plain name.
  set(kill_at --kill-at)
  if(TARVEX_LLVM_DLLTOOL)
    set(dlltool ${TARVEX_LLVM_DLLTOOL} -m i386)
    set(kill_at -k)
  endif()
endif()
set(qt_commands)
if(TARVEX_WITH_QT)
  set(qt_dlls $<TARGET_FILE:Qt6::Core> $<TARGET_FILE:Qt6::Gui> $<TARGET_FILE:Qt6::Widgets>)
  set(qt_plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
  set(qt_commands
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dist}/ToolBox ${dist}/platforms ${dist}/styles
    COMMAND ${CMAKE_COMMAND} -E copy ${qt_dlls} ${dist}
    COMMAND ${CMAKE_COMMAND} -E copy ${qt_plugins}/platforms/qwindows.dll ${dist}/platforms
    COMMAND ${CMAKE_COMMAND} -E copy ${qt_plugins}/styles/qwindowsvistastyle.dll ${dist}/styles
    COMMAND ${CMAKE_COMMAND} -E copy ${copy_plugins} ${dist}/ToolBox
    COMMAND ${CMAKE_STRIP} --strip-unneeded ${dist}/Qt6Core.dll ${dist}/Qt6Gui.dll ${dist}/Qt6Widgets.dll
            ${dist}/platforms/qwindows.dll ${dist}/styles/qwindowsvistastyle.dll)
endif()
add_custom_target(dist ALL
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${dist}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${dist}/include ${dist}/lib
  COMMAND ${CMAKE_COMMAND} -E copy ${copy_binaries} ${dist}
  ${qt_commands}
  # The build keeps its debug information; the user's copy goes without.
  COMMAND ${CMAKE_STRIP} --strip-unneeded ${shipped}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/windows/tarvex-poll.xml ${dist}
  COMMAND ${CMAKE_COMMAND} -E copy ${readme} ${dist}/README.txt
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/link/include/tarvex.h
          ${CMAKE_SOURCE_DIR}/vornaconv/include/vornaconv.h ${dist}/include
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_LINKER_FILE:TarvexDll> $<TARGET_LINKER_FILE:VornaConv>
          ${CMAKE_BINARY_DIR}/lib/TarvexDll.def ${CMAKE_BINARY_DIR}/lib/VornaConv.def ${dist}/lib
  COMMAND ${dlltool} ${kill_at} -d ${CMAKE_BINARY_DIR}/lib/TarvexDll.def -D TarvexDll.dll
          -l ${dist}/lib/TarvexDll.lib
  COMMAND ${dlltool} ${kill_at} -d ${CMAKE_BINARY_DIR}/lib/VornaConv.def -D VornaConv.dll
          -l ${dist}/lib/VornaConv.lib
  COMMENT "Windows folder to unpack: ${dist}"
  VERBATIM COMMAND_EXPAND_LISTS)
add_dependencies(dist ${tarvex_windows_dist_binaries} ${tarvex_windows_plugins})
