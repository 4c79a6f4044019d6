// Whether text is what JavaScript's JSON.parse accepts: one JSON value with optional white space
// (space, tab, line feed, carriage return) around it. Strings may hold any escaped code unit,
// lone surrogates included, as JSON.stringify writes them. The text must already be valid UTF-8.
// Nesting depth is limited only by the text's length (no recursion). Pure; any thread.
#pragma once

#include <string_view>

namespace qv::crdt {

bool is_json_text(std::string_view text);

}  // namespace qv::crdt
