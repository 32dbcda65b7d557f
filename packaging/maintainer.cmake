# The maintainer named in debian/ against TARVEX_MAINTAINER (the one place it is set):
#   cmake -DMAINTAINER="Name <address>" -DDEBIAN=<source>/debian [-DWRITE=ON] -P maintainer.cmake
# Without WRITE it fails when debian/control (Maintainer), debian/copyright (Upstream-Contact)
# or the newest entry of debian/changelog names someone else; with WRITE it puts MAINTAINER there.
if(NOT MAINTAINER MATCHES "^[^<>]+ <[^<> ]+@[^<> ]+>$")
  message(FATAL_ERROR "TARVEX_MAINTAINER must read \"Name <address>\", not \"${MAINTAINER}\"")
endif()
set(places
  control   "(^|\n)Maintainer: ([^\n]*)"
  copyright "(^|\n)Upstream-Contact: ([^\n]*)"
  changelog "(^|\n) -- ([^\n]*>)  ")
set(differ)
while(places)
  list(POP_FRONT places file pattern)
  file(READ ${DEBIAN}/${file} text)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "debian/${file} names no maintainer")
  endif()
  set(named "${CMAKE_MATCH_2}")
  if(named STREQUAL MAINTAINER)
    continue()
  endif()
  if(WRITE)
    # Only the first match: older changelog entries keep who made them.
    string(FIND "${text}" "${named}" at)
    string(LENGTH "${named}" length)
    string(SUBSTRING "${text}" 0 ${at} before)
    math(EXPR rest "${at} + ${length}")
    string(SUBSTRING "${text}" ${rest} -1 after)
    file(WRITE ${DEBIAN}/${file} "${before}${MAINTAINER}${after}")
    message(STATUS "debian/${file}: ${MAINTAINER}")
  else()
    list(APPEND differ "debian/${file} names \"${named}\"")
  endif()
endwhile()
if(differ)
  list(JOIN differ "; " differ)
  message(FATAL_ERROR "TARVEX_MAINTAINER is \"${MAINTAINER}\" but ${differ}: run the target debian-maintainer")
endif()
