# The house rules, tested: the layers and the lock annotations.

# The layer rules themselves are tested: an upward include of each form (and an upward import of
# each module kind of the page) is refused by the build or by the scripts that read what the
# build cannot see. It compiles each of them: on a machine busy with other builds that takes
# minutes, as the thread-safety check below does.
add_test(NAME layers.upward_refused
         COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/check-layer-rules
                 ${CMAKE_BINARY_DIR}/layer-rules ${CMAKE_CXX_COMPILER}
                 "$<TARGET_PROPERTY:qv_store,INCLUDE_DIRECTORIES>"
         COMMAND_EXPAND_LISTS)
set_tests_properties(layers.upward_refused PROPERTIES TIMEOUT 600
  ENVIRONMENT_MODIFICATION "${QV_NODE_TEST_ENV}")

# clang's thread-safety analysis over the sources that use the annotated locks (util/mutex.h),
# whichever compiler builds them; it reads the build's compile commands.
find_program(QV_CLANGXX clang++ REQUIRED)
add_test(NAME thread_safety
         COMMAND ${QV_PAGE_NODE} ${CMAKE_SOURCE_DIR}/scripts/check-thread-safety.mjs
                 ${CMAKE_BINARY_DIR} ${QV_CLANGXX})
set_tests_properties(thread_safety PROPERTIES TIMEOUT 600)
