// Cutting the front off the content of an item, as Yjs does when only the later units of an item
// are new: strings by UTF-16 code units, JSON and any content by elements. Pure; any thread.
#pragma once

#include <cstdint>
#include <string>

#include "crdt/update.h"

namespace qv::crdt {

// Appends the payload of `item` (string, JSON or any content, already validated) without its
// first `drop` units. A string cut between the two halves of a surrogate pair starts with
// U+FFFD in place of the orphaned low half, as Yjs's ContentString.splice writes it.
void append_payload(std::string& out, const StructView& item, std::uint64_t drop);

}  // namespace qv::crdt
