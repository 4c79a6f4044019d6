# Writes OUTPUT, a C++ source that defines qv::builtin_ca_bundle() from the PEM files in CERT_DIR
# (Debian's public roots, in a fixed order so that builds are reproducible).
# Run with: cmake -DCERT_DIR=... -DOUTPUT=... -P embed_ca_bundle.cmake
file(GLOB certs "${CERT_DIR}/*.crt")
list(SORT certs)
list(LENGTH certs count)
if(count EQUAL 0)
  message(FATAL_ERROR "no certificates in ${CERT_DIR} (install the ca-certificates package)")
endif()
set(pem "")
foreach(cert ${certs})
  file(READ "${cert}" text)
  string(APPEND pem "${text}")
  if(NOT text MATCHES "\n$")
    string(APPEND pem "\n")
  endif()
endforeach()
if(pem MATCHES "\\)qvpem\"")
  message(FATAL_ERROR "certificate text collides with the literal's delimiter")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${count} certificates in ${CERT_DIR}; do not edit.\n"
  "#include \"cloud/ca_bundle.h\"\n\n"
  "namespace qv {\n\n"
  "namespace {\n"
  "constexpr char kBundle[] = R\"qvpem(${pem})qvpem\";\n"
  "}  // namespace\n\n"
  "std::string_view builtin_ca_bundle() { return {kBundle, sizeof(kBundle) - 1}; }\n\n"
  "}  // namespace qv\n")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
