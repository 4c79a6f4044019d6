# The desktop program: the window shell library (GTK 3 + WebKitGTK 4.1 + libdbus), the program
# `quorvane-docs`, the shell's native tests and the end-to-end tests under Xvfb.

pkg_check_modules(QV_GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(QV_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(QV_DBUS REQUIRED IMPORTED_TARGET dbus-1)
pkg_check_modules(QV_BROTLIDEC REQUIRED IMPORTED_TARGET libbrotlidec)
pkg_check_modules(QV_BROTLIENC REQUIRED IMPORTED_TARGET libbrotlienc)
pkg_check_modules(QV_PIXBUF REQUIRED IMPORTED_TARGET gdk-pixbuf-2.0)

# The window icon, as raw pixels built into the program.
set(QV_SHELL_GEN_DIR ${CMAKE_BINARY_DIR}/generated/shell)
file(MAKE_DIRECTORY ${QV_SHELL_GEN_DIR})
add_executable(qv-window-icon-gen src/shell/window_icon_gen.cpp)
qv_in_layer(qv-window-icon-gen shell)
target_link_libraries(qv-window-icon-gen PRIVATE PkgConfig::QV_PIXBUF)
add_custom_command(
  OUTPUT ${QV_SHELL_GEN_DIR}/window_icon.cpp
  COMMAND qv-window-icon-gen ${CMAKE_SOURCE_DIR}/icons/32x32.png ${QV_SHELL_GEN_DIR}/window_icon.cpp
  DEPENDS qv-window-icon-gen ${CMAKE_SOURCE_DIR}/icons/32x32.png
  COMMENT "Converting the window icon"
  VERBATIM)

file(GLOB QV_SHELL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*.cpp)
list(FILTER QV_SHELL_SOURCES EXCLUDE REGEX "(_test|_gen)\\.cpp$")
add_library(qv_shell STATIC ${QV_SHELL_SOURCES} ${QV_SHELL_GEN_DIR}/window_icon.cpp)
qv_in_layer(qv_shell shell)
# SQLite: the page's chosen language is read from the web view's own storage before the store
# is open (a second start reads it while another program holds the store).
target_link_libraries(qv_shell PUBLIC qv_call qv_util PkgConfig::QV_GTK PkgConfig::QV_WEBKIT
                      PkgConfig::QV_DBUS PkgConfig::QV_BROTLIDEC PkgConfig::SQLITE3)

file(GLOB QV_SHELL_TESTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/shell/*_test.cpp)
if(QV_SHELL_TESTS)
  add_executable(qv_shell_tests ${QV_SHELL_TESTS})
  qv_in_layer(qv_shell_tests shell)
  target_link_libraries(qv_shell_tests PRIVATE qv_shell PkgConfig::QV_BROTLIENC GTest::gtest
                        GTest::gtest_main)
  gtest_discover_tests(qv_shell_tests DISCOVERY_TIMEOUT 60)
endif()

add_executable(quorvane-docs src/app/main.cpp)
qv_in_layer(quorvane-docs app)
target_link_libraries(quorvane-docs PRIVATE qv_app qv_shell qv_assets)

# The start-up benchmark's floor: the same web view showing a static page (bench/README.md).
add_executable(qv-startup-floor bench/startup_floor.cpp)
qv_in_layer(qv-startup-floor shell)
target_link_libraries(qv-startup-floor PRIVATE qv_shell)

# The real program under Xvfb, driven through WebKitWebDriver; the tool closes its window as
# a window manager would.
pkg_check_modules(QV_X11 REQUIRED IMPORTED_TARGET x11)
add_executable(qv-e2e-close-window tests/e2e/close_window.cpp)
target_link_libraries(qv-e2e-close-window PRIVATE PkgConfig::QV_X11)
add_executable(qv-e2e-fake-portal tests/e2e/fake_portal.cpp)
target_link_libraries(qv-e2e-fake-portal PRIVATE PkgConfig::QV_GTK)
pkg_check_modules(QV_XTST REQUIRED IMPORTED_TARGET xtst)
add_executable(qv-e2e-user-input tests/e2e/user_input.cpp)
target_link_libraries(qv-e2e-user-input PRIVATE PkgConfig::QV_X11 PkgConfig::QV_XTST)
find_program(QV_KEYCTL keyctl REQUIRED)
# In a session keyring of its own, so signing in and out touches no key of the machine's. The
# files run side by side, one fewer at a time than there are cores: on a loaded two-core
# machine one at a time, which has taken over a quarter of an hour: ctest gives up after one.
add_test(NAME e2e.window
         COMMAND ${QV_KEYCTL} session - ${QV_PAGE_NODE} --test ${CMAKE_SOURCE_DIR}/tests/e2e/)
set_tests_properties(e2e.window PROPERTIES
  ENVIRONMENT "QV_PROGRAM=$<TARGET_FILE:quorvane-docs>;QV_CLOSE_WINDOW=$<TARGET_FILE:qv-e2e-close-window>;QV_FAKE_PORTAL=$<TARGET_FILE:qv-e2e-fake-portal>;QV_FAKE_SERVICE=$<TARGET_FILE:qv-fake-service>;QV_E2E_ARTIFACTS=${CMAKE_BINARY_DIR}/e2e-artifacts"
  ENVIRONMENT_MODIFICATION "${QV_NODE_TEST_ENV}"
  TIMEOUT 3600 RUN_SERIAL TRUE)
