# The crash test drives qv-harness from Node; yjs comes from the page's pinned packages.
add_test(NAME store_crash_sigkill
         COMMAND ${QV_PAGE_NODE} --test ${CMAKE_SOURCE_DIR}/tests/crash/crash.test.mjs)
set_tests_properties(store_crash_sigkill PROPERTIES
  ENVIRONMENT "QV_HARNESS=$<TARGET_FILE:qv-harness>" TIMEOUT 300)
