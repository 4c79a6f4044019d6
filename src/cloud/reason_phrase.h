// The standard reason phrases of HTTP status codes (the IANA registry), for messages that name a
// status the way people read it, as in "503 Service Unavailable". Pure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// The registered phrase; empty for a code that has none.
std::string_view reason_phrase(uint16_t status);

// The code, and its phrase after a space when it has one: "500 Internal Server Error", "599".
std::string status_with_phrase(uint16_t status);

}  // namespace qv
