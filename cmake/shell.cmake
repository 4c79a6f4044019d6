# The desktop program: the window shell library (GTK 3 + WebKitGTK 4.1 + libdbus), the program
# `quorvane-docs`, its native tests and the end-to-end tests under Xvfb.

# The local API's router lands in the store on its own schedule; until it does, `local_api`
# answers that it is not available instead of failing the link.
if(EXISTS ${CMAKE_SOURCE_DIR}/src/store/router.cpp)
  target_compile_definitions(qv_core PRIVATE QV_HAVE_LOCAL_API=1)
endif()
