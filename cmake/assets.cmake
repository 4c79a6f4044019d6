# The page and its asset table. The page is built with npm into the build folder's page/
# (checked to hold exactly the nine files the program embeds), then qv-asset-table compresses
# those files into a generated source of the static library qv_assets (interface:
# src/assets/assets.h).
pkg_check_modules(QV_BROTLI REQUIRED IMPORTED_TARGET libbrotlienc libbrotlidec)
pkg_check_modules(QV_GLIB REQUIRED IMPORTED_TARGET glib-2.0)

set(QV_WEB_DIR ${CMAKE_SOURCE_DIR}/web)
set(QV_DIST_DIR ${CMAKE_BINARY_DIR}/page)
set(QV_ASSETS_GEN_DIR ${CMAKE_BINARY_DIR}/generated/assets)
file(MAKE_DIRECTORY ${QV_ASSETS_GEN_DIR})

# Everything the page's build reads; the page's unit tests do not change what it builds.
file(GLOB_RECURSE QV_WEB_INPUTS CONFIGURE_DEPENDS ${QV_WEB_DIR}/src/* ${QV_WEB_DIR}/public/*)
list(FILTER QV_WEB_INPUTS EXCLUDE REGEX "\\.test\\.tsx?$")
list(APPEND QV_WEB_INPUTS
  ${QV_WEB_DIR}/index.html ${QV_WEB_DIR}/package.json ${QV_WEB_DIR}/package-lock.json
  ${QV_WEB_DIR}/vite.config.ts ${QV_WEB_DIR}/tsconfig.json ${QV_WEB_DIR}/scripts/check-dist.mjs)

add_custom_command(
  OUTPUT ${QV_ASSETS_GEN_DIR}/asset-keys.txt
  COMMAND ${QV_WITH_NODE} QV_PAGE_DIST=${QV_DIST_DIR} ${QV_PAGE_NPM} run --silent build
  COMMAND ${QV_PAGE_NODE} scripts/check-dist.mjs ${QV_DIST_DIR} ${QV_ASSETS_GEN_DIR}/asset-keys.txt
  WORKING_DIRECTORY ${QV_WEB_DIR}
  DEPENDS ${QV_WEB_INPUTS}
  COMMENT "Building the page into ${QV_DIST_DIR}"
  VERBATIM)

add_executable(qv-asset-table src/assets/asset_table_generator.cpp)
qv_in_layer(qv-asset-table assets)
target_link_libraries(qv-asset-table PRIVATE qv_util PkgConfig::QV_BROTLI PkgConfig::QV_GLIB)

add_custom_command(
  OUTPUT ${QV_ASSETS_GEN_DIR}/asset_table.cpp
  COMMAND qv-asset-table ${QV_DIST_DIR} ${QV_ASSETS_GEN_DIR}/asset-keys.txt
          ${QV_ASSETS_GEN_DIR}/asset_table.cpp
  DEPENDS qv-asset-table ${QV_ASSETS_GEN_DIR}/asset-keys.txt
  COMMENT "Compressing the page into the asset table"
  VERBATIM)

add_library(qv_assets STATIC ${QV_ASSETS_GEN_DIR}/asset_table.cpp)
qv_in_layer(qv_assets assets)
target_link_libraries(qv_assets PUBLIC qv_util)

add_executable(qv_assets_test src/assets/assets_test.cpp)
qv_in_layer(qv_assets_test assets)
target_link_libraries(qv_assets_test PRIVATE qv_assets PkgConfig::QV_BROTLI
                      PkgConfig::QV_GLIB GTest::gtest GTest::gtest_main)
gtest_discover_tests(qv_assets_test DISCOVERY_TIMEOUT 60)
