# Serial lines and modems, also as a static library of their own so that the tests can reach
# their classes directly (TarvexDll compiles the same sources through its folder glob).
add_library(tarvex_serial STATIC
  src/line_settings.cpp src/serial_port.cpp src/port_map.cpp src/modem.cpp src/serial_transport.cpp)
target_include_directories(tarvex_serial PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/src> $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
set_target_properties(tarvex_serial PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(tarvex_serial PUBLIC ${CMAKE_DL_LIBS})
tarvex_warnings(tarvex_serial)
target_link_libraries(tarvex_serial PUBLIC tarvex_codec)
target_link_libraries(TarvexDll PRIVATE ${CMAKE_DL_LIBS})
