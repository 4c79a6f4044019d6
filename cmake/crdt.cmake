# The CRDT merge's own programs and checks.

# The merge as a command (update logs on standard input), driven by the differential tests.
add_executable(qv-crdt-merge src/crdt/main.cpp)
target_link_libraries(qv-crdt-merge PRIVATE qv_core)

# The differential tests against the page's Yjs (web/node_modules, installed by scripts/setup-deps).
find_program(QV_NODE node REQUIRED)
add_test(NAME crdt_differential
         COMMAND ${QV_NODE} ${CMAKE_SOURCE_DIR}/tests/differential/run.mjs
                 --merge $<TARGET_FILE:qv-crdt-merge>)
set_tests_properties(crdt_differential PROPERTIES TIMEOUT 300)

# The libFuzzer target; scripts/fuzz-crdt configures build-fuzz with clang and sanitizers for it.
option(QV_FUZZ "Build the CRDT merge's libFuzzer target (clang only)" OFF)
# It is built from the merge's own sources (and the UTF-8 check they use), not all of qv_core.
if(QV_FUZZ)
  file(GLOB QV_CRDT_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/crdt/*.cpp)
  list(FILTER QV_CRDT_SOURCES EXCLUDE REGEX "(_test|_fuzz|/main)\\.cpp$")
  add_executable(crdt_merge_fuzz src/crdt/merge_fuzz.cpp ${QV_CRDT_SOURCES}
                 src/util/text.cpp)
  target_include_directories(crdt_merge_fuzz PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_options(crdt_merge_fuzz PRIVATE -fsanitize=fuzzer)
endif()

# A short fuzzing run with every test run (scripts/fuzz-crdt builds build-fuzz with clang first).
if(NOT QV_FUZZ)
  add_test(NAME crdt_fuzz_short COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/fuzz-crdt 30)
  set_tests_properties(crdt_fuzz_short PROPERTIES TIMEOUT 600)
endif()

# The merge benchmark (bench/README.md says how to run it with its Node side).
add_executable(bench_crdt_merge ${CMAKE_SOURCE_DIR}/bench/crdt_merge.cpp)
target_link_libraries(bench_crdt_merge PRIVATE qv_core)
