# The Windows build's deliverables beyond the targets themselves: version resources and manifests,
# the program's icon, build-windows/dist (the folder a user unpacks) and the installer.
include(${CMAKE_CURRENT_LIST_DIR}/resources.cmake)

set(tarvex_windows_descriptions
  "TarvexApp=Tarvex Comm Manager"
  "tarvex_ui=Tarvex Comm Manager window library"
  "TarvexDll=Tarvex terminal link library"
  "VornaConv=Vorna data file converter library"
  "tarvex=Tarvex Comm Manager command line"
  "tarvex-sim=Tarvex simulated line of terminals"
  "vorna2txt=Vorna data file to text converter"
  "vorna-sample=Vorna sample data file writer"
  "tarvex-democfg=Tarvex demo location writer")

# The program's icon, drawn by the program's own icon code (as for the Debian package): the
# drawing program runs under Wine here, offscreen.
if(TARGET TarvexApp)
  add_executable(tarvex-icon-png ${CMAKE_SOURCE_DIR}/packaging/icon_png.cpp)
  target_link_libraries(tarvex-icon-png PRIVATE tarvex_host)
  tarvex_warnings(tarvex-icon-png)
  set_target_properties(tarvex-icon-png PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TARVEX_TEST_BIN_DIR})
  tarvex_windows_test_dlls(tarvex-icon-png)
  set(tarvex_ico ${CMAKE_CURRENT_BINARY_DIR}/tarvex.ico)
  add_custom_command(OUTPUT ${tarvex_ico}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
            ${CMAKE_SOURCE_DIR}/scripts/wine-run $<TARGET_FILE:tarvex-icon-png> --ico ${tarvex_ico}
    DEPENDS tarvex-icon-png VERBATIM)
  add_custom_target(tarvex-ico DEPENDS ${tarvex_ico})
endif()

set(tarvex_windows_plugins)
set(tarvex_windows_binaries)
foreach(t ${tarvex_program_targets})
  set(description "${t} of the Tarvex Comm Manager")
  foreach(d ${tarvex_windows_descriptions})
    if(d MATCHES "^${t}=(.*)$")
      set(description "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  get_target_property(type ${t} TYPE)
  if(type STREQUAL "MODULE_LIBRARY")
    set(description "Tarvex Comm Manager Tool Box plug-in ${t}")
    list(APPEND tarvex_windows_plugins ${t})
  else()
    list(APPEND tarvex_windows_binaries ${t})
  endif()
  if(t STREQUAL "TarvexApp")
    tarvex_windows_resources(${t} "${description}" ICON ${tarvex_ico} ICON_TARGET tarvex-ico)
    # A window program: no console window opens beside it.
    set_target_properties(${t} PROPERTIES WIN32_EXECUTABLE ON)
  else()
    tarvex_windows_resources(${t} "${description}")
  endif()
endforeach()

# A .def file for each DLL (its exports by name) and an import library made from it, for
# compilers other than MinGW; MinGW's own import library (.dll.a) goes beside.
# (dist.cmake makes the import libraries from the .def files.)
# On 32-bit Windows the calls are exported by their plain names (tarvex_windows_stdcall_exports,
# in link/ and vornaconv/); the .def in dist/lib lists them decorated (Name@N) for dlltool --kill-at.
foreach(t TarvexDll VornaConv)
  target_link_options(${t} PRIVATE "LINKER:--output-def,${CMAKE_BINARY_DIR}/lib/${t}.def")
endforeach()

# The 32-bit build's dist is for 32-bit callers of the DLLs (old Visual Basic, 32-bit Office
# macros, Delphi): the two DLLs and the command line; its other programs stay in bin/ for the tests.
set(tarvex_windows_dist_binaries ${tarvex_windows_binaries})
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(tarvex_windows_dist_binaries TarvexDll VornaConv tarvex)
endif()
include(${CMAKE_CURRENT_LIST_DIR}/dist.cmake)

# The installer, TarvexSetup-<version>.exe, made with Debian's makensis from dist
# (packaging/windows/installer.nsi); scripts/test windows builds and tries it.
find_program(TARVEX_MAKENSIS makensis)
if(TARVEX_MAKENSIS AND TARGET TarvexApp)
  set(setup ${CMAKE_BINARY_DIR}/TarvexSetup-${PROJECT_VERSION}.exe)
  # The set-up's own version resource wants four numbers.
  string(REGEX MATCHALL "[0-9]+" parts "${PROJECT_VERSION}")
  list(APPEND parts 0 0 0)
  list(SUBLIST parts 0 4 parts)
  list(JOIN parts . version4)
  add_custom_target(installer
    COMMAND ${TARVEX_MAKENSIS} -V2 -DVERSION=${PROJECT_VERSION} -DVERSION4=${version4} -DDIST=${CMAKE_BINARY_DIR}/dist
            -DOUTFILE=${setup} ${CMAKE_CURRENT_LIST_DIR}/installer.nsi
    COMMENT "Windows installer: ${setup}"
    VERBATIM)
  add_dependencies(installer dist tarvex-ico)
endif()
