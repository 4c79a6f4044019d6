# Benchmarks: plain timed programs, built with everything else, never run by the tests.
foreach(name store_list store_sync)
  add_executable(bench_${name} ${CMAKE_SOURCE_DIR}/bench/${name}.cpp)
  qv_in_layer(bench_${name} store)
  target_link_libraries(bench_${name} PRIVATE qv_store)
endforeach()
