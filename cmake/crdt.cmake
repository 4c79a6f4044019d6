# The CRDT merge's own programs and checks.

# The merge as a command (update logs on standard input), driven by the differential tests.
add_executable(qv-crdt-merge src/crdt/main.cpp)
qv_in_layer(qv-crdt-merge crdt)
target_link_libraries(qv-crdt-merge PRIVATE qv_crdt)

# The differential tests against the page's Yjs (web/node_modules, installed by scripts/setup-deps).
add_test(NAME crdt_differential
         COMMAND ${QV_PAGE_NODE} ${CMAKE_SOURCE_DIR}/tests/differential/run.mjs
                 --merge $<TARGET_FILE:qv-crdt-merge>)
set_tests_properties(crdt_differential PROPERTIES TIMEOUT 300)

# The libFuzzer target; scripts/fuzz-crdt configures a build folder with clang and sanitizers
# for it.
option(QV_FUZZ "Build the CRDT merge's libFuzzer target (clang only)" OFF)
if(QV_FUZZ)
  add_executable(crdt_merge_fuzz src/crdt/merge_fuzz.cpp)
  qv_in_layer(crdt_merge_fuzz crdt)
  target_link_libraries(crdt_merge_fuzz PRIVATE qv_crdt)
  target_link_options(crdt_merge_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# A short fuzzing run with every test run, in a fuzzing build inside this one.
if(NOT QV_FUZZ)
  add_test(NAME crdt_fuzz_short COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz-crdt 30)
  set_tests_properties(crdt_fuzz_short PROPERTIES TIMEOUT 600
    ENVIRONMENT "QV_FUZZ_BUILD=${CMAKE_BINARY_DIR}/fuzz;QV_TOOLS_BIN=${QV_NODE_BIN_DIR}")
endif()

# The merge benchmark (bench/README.md says how to run it with its Node side).
add_executable(bench_crdt_merge ${CMAKE_SOURCE_DIR}/bench/crdt_merge.cpp)
qv_in_layer(bench_crdt_merge crdt)
target_link_libraries(bench_crdt_merge PRIVATE qv_crdt)
