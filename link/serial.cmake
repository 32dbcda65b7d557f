# Serial lines and modems, on ports of this computer or of network terminal servers (which take
# the TCP/IP line for their connection), compiled once: TarvexDll takes these objects, and the
# tests link them directly to reach their classes.
set(serial_sources src/line_settings.cpp src/serial_port.cpp src/serial_port_posix.cpp
    src/serial_port_win32.cpp src/port_map.cpp src/modem.cpp src/serial_transport.cpp
    src/telnet.cpp src/rfc2217_port.cpp src/tcp_transport.cpp)
tarvex_platform_sources(serial_sources)
add_library(tarvex_serial OBJECT ${serial_sources})
target_include_directories(tarvex_serial PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
set_target_properties(tarvex_serial PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(tarvex_serial PUBLIC tarvex_codec tarvex_net tarvex_core)
tarvex_warnings(tarvex_serial)
# The installed library reads the administrator's port map in the system's configuration folder
# (port_map.h); where it was installed to is known only here.
if(NOT WIN32)
  set_property(SOURCE src/port_map.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    TARVEX_INSTALLED_LIBDIR="${CMAKE_INSTALL_FULL_LIBDIR}"
    TARVEX_SYSTEM_PORT_MAP="${CMAKE_INSTALL_FULL_SYSCONFDIR}/tarvex/TarvexDll.ini")
endif()
