// Identifiers: a prefix ("loc_" for documents, "ver_" for versions) followed by the 32 lower-case
// hex digits of a random UUID version 4 from the operating system's random source.
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::string new_id(std::string_view prefix);

}  // namespace qv
