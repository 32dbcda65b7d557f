# Serial lines and modems: built as a static library so that TarvexDll carries it and the tests
# can reach its classes directly.
add_library(tarvex_serial STATIC
  src/line_settings.cpp src/serial_port.cpp src/port_map.cpp src/modem.cpp src/serial_transport.cpp)
target_include_directories(tarvex_serial PUBLIC
  $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/src> $<BUILD_INTERFACE:${CMAKE_CURRENT_SOURCE_DIR}/include>)
set_target_properties(tarvex_serial PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(tarvex_serial PUBLIC ${CMAKE_DL_LIBS})
tarvex_warnings(tarvex_serial)
target_link_libraries(TarvexDll PRIVATE tarvex_serial)
