# tarvex_add_test(NAME <name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>] [LABELS <l...>]
#                 [PREFIX <text>] [SLOW <gtest filter>])
#   PREFIX goes before every case name, e.g. "vornaconv.". SLOW names the cases that wait long in
#   real time (a soak, a real pace): they get the label "slow", which the everyday suite (the
#   default test preset) leaves out and CI (the ci preset) runs.
# One GoogleTest program per call. Cases are discovered when the tests run (never at build time),
# every case gets a CTest time-out, and windows are drawn offscreen.
set(TARVEX_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests-bin)
function(tarvex_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;PREFIX;SLOW" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 60)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  tarvex_warnings(${T_NAME})
  # Header-only helpers of tests/support (test_folder.h, run_program.h) for every test.
  target_include_directories(${T_NAME} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads)
  if(NOT "GTest::gtest_main" IN_LIST T_LIBS AND NOT "tarvex_test_support" IN_LIST T_LIBS)
    target_link_libraries(${T_NAME} PRIVATE GTest::gtest_main)
  endif()
  set_target_properties(${T_NAME} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${TARVEX_TEST_BIN_DIR}
    BUILD_WITH_INSTALL_RPATH OFF
    BUILD_RPATH "${TARVEX_BIN_DIR};${TARVEX_TOOLBOX_DIR}")
  if(WIN32)
    tarvex_windows_test_dlls(${T_NAME})
  endif()
  target_compile_definitions(${T_NAME} PRIVATE
    TARVEX_SOURCE_DIR="${CMAKE_SOURCE_DIR}" TARVEX_BINARY_DIR="${CMAKE_BINARY_DIR}")
  # The journal and the line locks of the programs under test stay in the build tree, away from
  # the user's own state folder.
  set(common TIMEOUT ${T_TIMEOUT} ENVIRONMENT QT_QPA_PLATFORM=offscreen
      ENVIRONMENT_MODIFICATION XDG_STATE_HOME=set:${CMAKE_BINARY_DIR}/test-state)
  set(props ${common})
  if(T_LABELS)
    list(APPEND props LABELS "${T_LABELS}")
  endif()
  set(filter)
  if(T_SLOW)
    set(filter TEST_FILTER "-${T_SLOW}")
    set(slow_labels slow ${T_LABELS})
    gtest_discover_tests(${T_NAME}
      DISCOVERY_MODE PRE_TEST
      DISCOVERY_TIMEOUT 30
      TEST_PREFIX "${T_PREFIX}"
      TEST_FILTER "${T_SLOW}"
      PROPERTIES ${common} LABELS "${slow_labels}")
  endif()
  gtest_discover_tests(${T_NAME}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 30
    TEST_PREFIX "${T_PREFIX}"
    ${filter}
    PROPERTIES ${props})
endfunction()
