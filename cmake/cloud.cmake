# The account client's extra build pieces: the built-in root certificates, the kernel key store
# library, and the account service fake (a library for the tests and a program for end-to-end
# tests).

pkg_check_modules(KEYUTILS REQUIRED IMPORTED_TARGET libkeyutils)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
target_link_libraries(qv_cloud PUBLIC PkgConfig::KEYUTILS)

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
target_sources(qv_cloud PRIVATE ${QV_CA_BUNDLE_SOURCE})

# The fake sits outside the layers: it sees all of src/, and its users see only its own folder.
add_library(qv_fake_service STATIC
  tests/fake-service/fake_service.cpp
  tests/fake-service/fake_auth.cpp
  tests/fake-service/fake_documents.cpp
  tests/fake-service/fake_comments.cpp
  tests/fake-service/fake_control.cpp
  tests/fake-service/fake_sharing.cpp
  tests/fake-service/fake_assistant.cpp)
target_include_directories(qv_fake_service PUBLIC ${CMAKE_SOURCE_DIR}/tests/fake-service
                           PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated/include)
target_link_libraries(qv_fake_service PUBLIC qv_cloud PkgConfig::HTTPLIB)

add_executable(qv-fake-service tests/fake-service/main.cpp)
target_include_directories(qv-fake-service PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(qv-fake-service PRIVATE qv_fake_service)

# The account client's tests, and those above it, run against the fake; its own tests sit beside
# it and join the test binary too.
foreach(objects qv_cloud_tests qv_upload_tests qv_app_tests)
  target_link_libraries(${objects} PUBLIC qv_fake_service)
  target_compile_definitions(${objects} PRIVATE
    QV_FAKE_SERVICE_PATH="$<TARGET_FILE:qv-fake-service>")
endforeach()
file(GLOB QV_FAKE_SERVICE_TESTS CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/tests/fake-service/*_test.cpp)
add_library(qv_fake_service_tests OBJECT ${QV_FAKE_SERVICE_TESTS})
target_include_directories(qv_fake_service_tests PRIVATE ${CMAKE_SOURCE_DIR}/src
                           ${CMAKE_BINARY_DIR}/generated/include)
target_link_libraries(qv_fake_service_tests PUBLIC qv_fake_service qv_app GTest::gtest GTest::gmock)
target_compile_definitions(qv_fake_service_tests PRIVATE
  QV_FAKE_SERVICE_PATH="$<TARGET_FILE:qv-fake-service>")
list(APPEND QV_TEST_OBJECTS qv_fake_service_tests)
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL
  add_dependencies qv_tests qv-fake-service)

# Benchmark: local API latency with 50 open streams, and stream abort latency.
add_executable(bench_cloud_streams ${CMAKE_SOURCE_DIR}/bench/cloud_streams.cpp)
qv_in_layer(bench_cloud_streams app)
target_link_libraries(bench_cloud_streams PRIVATE qv_fake_service qv_app)

# The TLS test makes its own certificate.
pkg_check_modules(OPENSSL REQUIRED IMPORTED_TARGET libssl libcrypto)
target_link_libraries(qv_cloud_tests PUBLIC PkgConfig::OPENSSL)
