# velmora_add_test(NAME name SOURCES ... LIBS ... [WIDGETS | OWN_MAIN] [TIMEOUT seconds])
#
# Builds one GoogleTest executable and registers it with CTest. Every test gets a default
# timeout, its own scratch configuration folder, the offscreen Qt platform and the C.UTF-8
# locale (lists in the root collation order), so no test
# touches the user's settings or needs a display. WIDGETS links the shared Qt test main,
# which creates the QApplication and fails a test on any Qt warning; OWN_MAIN links no main (the
# test brings its own, for a display of its own).
function(velmora_add_test)
  cmake_parse_arguments(T "WIDGETS;OWN_MAIN" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${T_NAME} ${T_SOURCES})
  if(T_OWN_MAIN)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS})
  elseif(T_WIDGETS)
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} velmora_qt_test_main)
  else()
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} velmora_test_main)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;VELMORA_CONFIG_DIR=${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.config;ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
endfunction()

# velmora_uses_directory(test...)
#
# The tests run while the suite's own directory (slapd with the sample users, on a free loopback
# port) is up: CTest starts it before the first of them and stops it after the last. They find
# its folder in VELMORA_ULS_DIRECTORY (the port is in its file "port") and the start and stop
# scripts in VELMORA_DIRECTORY_TOOLS.
set(VELMORA_ULS_DIRECTORY ${PROJECT_BINARY_DIR}/tests/uls-directory)
function(velmora_uses_directory)
  foreach(test ${ARGN})
    set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED uls_directory)
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT
      "VELMORA_ULS_DIRECTORY=${VELMORA_ULS_DIRECTORY}"
      "VELMORA_DIRECTORY_TOOLS=${PROJECT_SOURCE_DIR}/tools/directory"
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/glibc-leaks.supp")
  endforeach()
endfunction()
