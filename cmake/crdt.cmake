# The CRDT merge's own programs: the merge tool that the differential tests drive.
add_executable(qv-crdt-merge src/crdt/main.cpp)
target_link_libraries(qv-crdt-merge PRIVATE qv_core)
