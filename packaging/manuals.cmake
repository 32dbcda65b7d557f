# Manual pages: section 1 for the programs in <prefix>/bin, section 3 for the link library, one
# page per group of calls. Every call named on a group page's NAME line also gets a link to it,
# so `man Tarvex_TcpIp` finds the page of its group. Pages are installed compressed (gzip -9n).
include(${CMAKE_CURRENT_LIST_DIR}/page_calls.cmake)
file(GLOB manual_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/man/*.1
                                           ${CMAKE_CURRENT_SOURCE_DIR}/man/*.3)
set(manual_dir ${CMAKE_CURRENT_BINARY_DIR}/man)
set(manual_outputs)
foreach(src ${manual_sources})
  get_filename_component(page ${src} NAME)
  get_filename_component(program ${src} NAME_WE)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  # The command line's page joins when the command line is built.
  if(page STREQUAL "tarvex.1" AND NOT TARGET tarvex)
    continue()
  endif()
  set(out ${manual_dir}/man${section}/${page}.gz)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${manual_dir}/man${section}
    COMMAND gzip -9nc ${src} > ${out}
    DEPENDS ${src} VERBATIM)
  list(APPEND manual_outputs ${out})
  install(FILES ${out} DESTINATION share/man/man${section})

  if(section STREQUAL "3")
    tarvex_page_calls(${src} calls)
    foreach(call ${calls})
      if(NOT call STREQUAL program)
        set(link ${manual_dir}/links/${call}.3.gz)
        file(MAKE_DIRECTORY ${manual_dir}/links)
        file(CREATE_LINK ${page}.gz ${link} SYMBOLIC)
        install(FILES ${link} DESTINATION share/man/man3)
      endif()
    endforeach()
  endif()
endforeach()
add_custom_target(manuals ALL DEPENDS ${manual_outputs})
