// Standard base64 (RFC 4648 section 4 alphabet, "=" padding), the form in which CRDT updates and
// states travel in JSON.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

std::string base64_encode(std::string_view bytes);

// Strict decoding: only the standard alphabet, at most two "=" at the very end, a length that
// is a multiple of 4, and zero bits in the unused part of the last symbol. No white space.
// The empty text decodes to zero bytes. None when the text breaks any of these rules.
std::optional<std::string> base64_decode_strict(std::string_view text);

}  // namespace qv
