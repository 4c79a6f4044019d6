// A local document's content history: a compacted base state plus a log of later Yjs updates,
// numbered per document from `next_seq`. The full state is the base followed by every logged
// update, merged into one update.
//
// Thread rules: any thread, through the Store lock. The functions that take a Connection REQUIRE
// the caller to hold it under the Store lock (Store::lock()) for the whole call; a caller that
// reads the head and then appends or compacts (the sync handler) does all of it under one lock.
// load_full_state_locked takes the lock itself and REQUIRES that the caller does not hold it (the
// lock is not recursive).
//
// The file may have a second writer all the same (the program started twice, qv-harness): what
// reads the log and then writes on what it read (the append, the compaction) does both in one
// BEGIN IMMEDIATE transaction, and what reads it in several statements reads in one transaction,
// so no interleaving hands out a sequence number twice, moves next_seq back or stores a row at or
// below base_seq. A log left out of order by an older writer is mended by the next sync or load.
#pragma once

#include <cstdint>
#include <optional>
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

// REQUIRES: `conn` held under the Store lock; inside a transaction when the caller needs one
// state of the file (its two queries). Zero non-empty parts: zero bytes; exactly one: that part
// unchanged; more: their merge. A merge failure is an Error with the merge's message; a document
// without a row is an Error too.
Result<FullState> load_full_state(Connection& conn, std::string_view id);
// The same, with none for a document without a row (deleted meanwhile), for callers that answer
// that as the document being gone.
Result<std::optional<FullState>> find_full_state(Connection& conn, std::string_view id);
// Takes the Store lock for its two queries, read in one transaction. REQUIRES: the caller does not
// hold the lock.
Result<FullState> load_full_state_locked(Store& store, std::string_view id);

// The number of logged updates. REQUIRES: `conn` held under the Store lock.
Result<int64_t> count_updates(Connection& conn, std::string_view id);
// Folds every logged update into base_state in one write transaction, its read included; on
// failure the log stays. REQUIRES: `conn` held under the Store lock, outside any transaction.
Status compact_updates(Connection& conn, std::string_view id);

}  // namespace qv
