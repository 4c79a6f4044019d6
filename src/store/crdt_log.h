// A local document's content history: a compacted base state plus a log of later Yjs updates,
// numbered per document from `next_seq`. The full state is the base followed by every logged
// update, merged into one update.
//
// Thread rules: any thread, through the Store lock. The functions that take a Connection REQUIRE
// the caller to hold it under the Store lock (Store::lock()) for the whole call; a caller that
// reads the head and then appends or compacts (the sync handler) does all of it under one lock,
// so no other writer changes the log in between. load_full_state_locked takes the lock itself
// and REQUIRES that the caller does not hold it (the lock is not recursive).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "store/sqlite.h"
#include "store/store.h"
#include "util/result.h"

namespace qv {

inline constexpr std::size_t kMaxClientIdChars = 64;
inline constexpr std::size_t kMaxUpdateBytes = 1048576;
inline constexpr int64_t kCompactionThreshold = 300;

struct FullState {
  std::string state;  // possibly zero bytes
  int64_t head = 0;   // next_seq - 1
};

// REQUIRES: `conn` held under the Store lock. Zero non-empty parts: zero bytes; exactly one:
// that part unchanged; more: their merge. A merge failure is an Error with the merge's message.
Result<FullState> load_full_state(Connection& conn, std::string_view id);
// Takes the Store lock for its two queries. REQUIRES: the caller does not hold it.
Result<FullState> load_full_state_locked(Store& store, std::string_view id);

// The number of logged updates. REQUIRES: `conn` held under the Store lock.
Result<int64_t> count_updates(Connection& conn, std::string_view id);
// Folds every logged update into base_state in one transaction; on failure the log stays.
// REQUIRES: `conn` held under the Store lock.
Status compact_updates(Connection& conn, std::string_view id);

}  // namespace qv
