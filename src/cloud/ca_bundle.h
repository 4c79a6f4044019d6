// The public root certificates that every TLS connection to the account service is verified
// against: Debian's ca-certificates set, embedded when the program is built, so that neither the
// system's certificate store nor any file is read at run time.
#pragma once

#include <string_view>

namespace qv {

// The certificates as one PEM text (generated at build time).
std::string_view builtin_ca_bundle();

}  // namespace qv
