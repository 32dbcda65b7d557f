# Windows (32-bit) from Debian's mingw-w64, for the 32-bit callers of the two DLLs. Used by the
# `windows32` preset: no windows (Qt is cross-built for 64-bit only), the DLLs and the command
# line; the programs run here under Wine's 32-bit part (wine32).
set(CMAKE_SYSTEM_PROCESSOR x86)
set(TARVEX_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-common.cmake)
