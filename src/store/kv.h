// Key/value settings: the `kv` table, text keys and text values ("cached_user", the upload
// decline records, the upload's unfinished copies).
//
// Thread rules: callable from any thread; each call takes the Store lock for its one statement.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "store/store.h"
#include "util/result.h"

namespace qv {

// The value stored under `key`; none when there is no row, and also when the read fails: a
// setting that cannot be read counts as not set.
std::optional<std::string> kv_get(Store& store, std::string_view key);

// Stores `value` under `key`, replacing any earlier value, committed on its own.
Status kv_set(Store& store, std::string_view key, std::string_view value);

// Removes the row of `key`, if there is one, committed on its own.
Status kv_delete(Store& store, std::string_view key);

}  // namespace qv
