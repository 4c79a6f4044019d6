# The CRDT merge's own programs and checks.

# The merge as a command (update logs on standard input), driven by the differential tests.
add_executable(qv-crdt-merge src/crdt/main.cpp)
target_link_libraries(qv-crdt-merge PRIVATE qv_core)

# The differential tests against the page's Yjs (web/node_modules, installed by scripts/setup-deps).
find_program(QV_NODE node REQUIRED)
enable_testing()
add_test(NAME crdt_differential
         COMMAND ${QV_NODE} ${CMAKE_SOURCE_DIR}/tests/differential/run.mjs
                 --merge $<TARGET_FILE:qv-crdt-merge>)
set_tests_properties(crdt_differential PROPERTIES TIMEOUT 300)
