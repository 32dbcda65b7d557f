# Launchers in <prefix>/bin: relative links into the program folder, so each program still finds
# its libraries and ToolBox/ beside its real path.
set(tarvex_launchers TarvexApp tarvex-sim vorna2txt)
if(TARGET tarvex)
  list(APPEND tarvex_launchers tarvex)
endif()
file(RELATIVE_PATH tarvex_bin_to_program ${CMAKE_BINARY_DIR}/prefix/bin
     ${CMAKE_BINARY_DIR}/prefix/${TARVEX_PROGRAM_INSTALL_DIR})
set(launcher_dir ${CMAKE_CURRENT_BINARY_DIR}/launchers)
file(MAKE_DIRECTORY ${launcher_dir})
foreach(p ${tarvex_launchers})
  file(CREATE_LINK ${tarvex_bin_to_program}/${p} ${launcher_dir}/${p} SYMBOLIC)
  install(FILES ${launcher_dir}/${p} DESTINATION bin)
endforeach()
