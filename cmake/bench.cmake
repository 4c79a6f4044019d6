# Benchmarks: plain timed programs, built with everything else, never run by the tests.
add_executable(bench_store_list ${CMAKE_SOURCE_DIR}/bench/store_list.cpp)
target_link_libraries(bench_store_list PRIVATE qv_core)
add_executable(bench_store_sync ${CMAKE_SOURCE_DIR}/bench/store_sync.cpp)
target_link_libraries(bench_store_sync PRIVATE qv_core)
