# What differs between systems lives in <name>_posix.cpp and <name>_win32.cpp beside one portable
# <name>.cpp. tarvex_platform_sources(list_var) keeps this system's files of a source list.
function(tarvex_platform_sources var)
  set(kept)
  foreach(f ${${var}})
    if(WIN32 AND f MATCHES "_posix\\.cpp$")
      continue()
    elseif(NOT WIN32 AND f MATCHES "_win32\\.cpp$")
      continue()
    endif()
    list(APPEND kept ${f})
  endforeach()
  set(${var} ${kept} PARENT_SCOPE)
endfunction()
