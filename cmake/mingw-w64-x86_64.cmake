# Windows (64-bit) from Debian's mingw-w64. Used by the `windows` preset; the programs run here
# under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TARVEX_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)

# Qt for Windows, cross-built once from Debian's source by scripts/qt-mingw (scripts/setup windows)
# into a cache outside the checkout. Without it the windows are left out of this build.
if(NOT DEFINED TARVEX_QT_MINGW)
  execute_process(COMMAND ${CMAKE_CURRENT_LIST_DIR}/../scripts/qt-mingw --path
                  OUTPUT_VARIABLE TARVEX_QT_MINGW OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(TARVEX_QT_MINGW AND EXISTS ${TARVEX_QT_MINGW}/tarvex-qt.stamp)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TARVEX_QT_MINGW})
  list(APPEND CMAKE_PREFIX_PATH ${TARVEX_QT_MINGW})
endif()
