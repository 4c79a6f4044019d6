# The account client's extra build pieces: the built-in root certificates, the kernel key store
# library, and the account service fake (a library for the tests and a program for end-to-end
# tests).

pkg_check_modules(KEYUTILS REQUIRED IMPORTED_TARGET libkeyutils)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(qv_core PUBLIC PkgConfig::KEYUTILS)

# Debian's public roots, embedded into the program at build time.
set(QV_CA_CERT_DIR /usr/share/ca-certificates/mozilla)
file(GLOB QV_CA_CERTS CONFIGURE_DEPENDS ${QV_CA_CERT_DIR}/*.crt)
set(QV_CA_BUNDLE_SOURCE ${CMAKE_BINARY_DIR}/generated/ca_bundle.cpp)
add_custom_command(
  OUTPUT ${QV_CA_BUNDLE_SOURCE}
  COMMAND ${CMAKE_COMMAND} -DCERT_DIR=${QV_CA_CERT_DIR} -DOUTPUT=${QV_CA_BUNDLE_SOURCE}
          -P ${CMAKE_SOURCE_DIR}/src/cloud/embed_ca_bundle.cmake
  DEPENDS ${QV_CA_CERTS} ${CMAKE_SOURCE_DIR}/src/cloud/embed_ca_bundle.cmake
  COMMENT "Embedding the built-in root certificates")
target_sources(qv_core PRIVATE ${QV_CA_BUNDLE_SOURCE})

add_library(qv_fake_service STATIC
  tests/fake-service/fake_service.cpp
  tests/fake-service/fake_auth.cpp
  tests/fake-service/fake_documents.cpp
  tests/fake-service/fake_comments.cpp
  tests/fake-service/fake_control.cpp
  tests/fake-service/fake_sharing.cpp
  tests/fake-service/fake_assistant.cpp)
target_include_directories(qv_fake_service PUBLIC ${CMAKE_SOURCE_DIR}/tests/fake-service)
target_link_libraries(qv_fake_service PUBLIC qv_core PkgConfig::HTTPLIB)

add_executable(qv-fake-service tests/fake-service/main.cpp)
target_link_libraries(qv-fake-service PRIVATE qv_fake_service)

# The test binary is defined after this file; link the fake into it once it exists, with the
# fake's own tests, which sit beside it.
file(GLOB QV_FAKE_SERVICE_TESTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/fake-service/*_test.cpp)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
  target_sources qv_tests PRIVATE ${QV_FAKE_SERVICE_TESTS})
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
  target_link_libraries qv_tests PRIVATE qv_fake_service)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
  target_compile_definitions qv_tests PRIVATE QV_FAKE_SERVICE_PATH="$<TARGET_FILE:qv-fake-service>")
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
  add_dependencies qv_tests qv-fake-service)

# Benchmark: local API latency with 50 open streams, and stream abort latency.
add_executable(bench_cloud_streams ${CMAKE_SOURCE_DIR}/bench/cloud_streams.cpp)
target_link_libraries(bench_cloud_streams PRIVATE qv_fake_service)

# The TLS test makes its own certificate.
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libssl libcrypto)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
  target_link_libraries qv_tests PRIVATE PkgConfig::OPENSSL)
