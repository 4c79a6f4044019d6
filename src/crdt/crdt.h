// The CRDT history's one operation: merging updates of the Yjs update encoding, version 1.
//
// merge_updates(list) returns one self-contained update such that applying it to an empty
// document gives the same document as applying the inputs one after another. It fails with a
// message (never crashes) when an input does not decode. validate_update says whether bytes
// decode as one v1 update. Both are pure and safe on any thread.
//
// Zero bytes are not an update (Yjs cannot apply them): validate_update refuses them, and so
// does merge_updates for an input of zero bytes; callers leave empty parts out. An empty list
// merges into the empty update (no structs, no deletions).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace qv::crdt {

Result<std::string> merge_updates(const std::vector<std::string_view>& updates);

Status validate_update(std::string_view update);

}  // namespace qv::crdt
