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
