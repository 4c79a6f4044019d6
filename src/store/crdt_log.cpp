// GET documents/{id}/load and POST documents/{id}/sync, and the full-state and compaction steps
// they share with the copy and the upload.
#include "store/crdt_log.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "crdt/crdt.h"
#include "store/document_json.h"
#include "store/handlers.h"
#include "store/records.h"
#include "util/base64.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace qv {
namespace {

struct SyncRequest {
  int64_t after = 0;
  std::string client_id;
  std::vector<std::string> updates;  // decoded
};

// Validation and decoding, before any store access. The answer on failure.
std::optional<ApiResponse> read_sync_request(const Json& body, SyncRequest& out) {
  const Json& after = body_member(body, "after");
  // nlohmann keeps non-negative integers as unsigned: one above INT64_MAX does not fit.
  if (after.is_number_unsigned()) {
    if (after.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return error_response(400, "VALIDATION_ERROR", "after is required");
    }
    out.after = static_cast<int64_t>(after.get<uint64_t>());
  } else if (after.is_number_integer()) {
    out.after = after.get<int64_t>();
  } else {
    return error_response(400, "VALIDATION_ERROR", "after is required");
  }

  const Json& client_id = body_member(body, "clientId");
  if (client_id.is_string()) {
    out.client_id =
        std::string(cut_chars(client_id.get_ref<const std::string&>(), kMaxClientIdChars));
  }

  const Json& updates = body_member(body, "updates");
  if (updates.is_array()) {
    std::size_t total = 0;
    for (const Json& u : updates) {
      std::optional<std::string> bytes;
      if (u.is_string()) bytes = base64_decode_strict(u.get_ref<const std::string&>());
      if (!bytes) return error_response(400, "VALIDATION_ERROR", "updates must be base64");
      total += bytes->size();
      out.updates.push_back(std::move(*bytes));
    }
    if (total > kMaxUpdateBytes)
      return error_response(413, "PAYLOAD_TOO_LARGE", "Update too large");
    // Bytes that do not decode as an update would make every later merge of this document
    // fail, so the document could never be loaded again: refuse them before anything is stored.
    for (const std::string& u : out.updates) {
      if (!u.empty() && !crdt::validate_update(u).ok()) {
        return error_response(400, "VALIDATION_ERROR", "updates must be valid updates");
      }
    }
  }
  return std::nullopt;
}

// The document's row as the sync reads it first, with the two ends of its log.
struct DocHead {
  std::string title;
  bool trashed = false;
  int64_t base_seq = 0;
  int64_t next_seq = 1;
  std::optional<int64_t> first_row;  // lowest seq in the log; none when it is empty
  std::optional<int64_t> last_row;   // highest

  // Whether the log breaks base_seq < seq < next_seq, as two writers could leave it when their
  // head reads and appends were not one transaction: the next append would then collide with a
  // stored row, or land where no listing sends it.
  bool out_of_order() const {
    return next_seq <= base_seq || (first_row && *first_row <= base_seq) ||
           (last_row && *last_row >= next_seq);
  }
};

Result<std::optional<int64_t>> read_optional_int(const Statement& st, int i) {
  if (st.column_type(i) == SQLITE_NULL) return std::optional<int64_t>{};
  QV_TRY_ASSIGN(int64_t value, read_int(st, i));
  return std::optional<int64_t>(value);
}

Result<std::optional<DocHead>> read_head(Connection& conn, std::string_view id) {
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(conn,
                                   "SELECT title, trashed_at, base_seq, next_seq, "
                                   "(SELECT MIN(seq) FROM doc_updates WHERE doc_id = ?1), "
                                   "(SELECT MAX(seq) FROM doc_updates WHERE doc_id = ?1) FROM "
                                   "documents WHERE id = ?1"));
  QV_TRY_STATUS(st.bind_all(id));
  QV_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<DocHead>{};
  DocHead h;
  QV_TRY_ASSIGN(h.title, read_text(st, 0));
  QV_TRY_ASSIGN(auto trashed, read_optional_text(st, 1));
  h.trashed = trashed.has_value();
  QV_TRY_ASSIGN(h.base_seq, read_int(st, 2));
  QV_TRY_ASSIGN(h.next_seq, read_int(st, 3));
  QV_TRY_ASSIGN(h.first_row, read_optional_int(st, 4));
  QV_TRY_ASSIGN(h.last_row, read_optional_int(st, 5));
  return std::optional<DocHead>(std::move(h));
}

// Puts an out-of-order log back in order: next_seq moves past base_seq and past every row, and
// rows at or below base_seq (appended on sequence numbers a compaction had freed: their content
// is in the full state, but no listing would send them) are numbered again after all the others,
// in their order, so every page is sent them; applying an update twice changes nothing.
// REQUIRES: inside a begin_immediate() transaction, `head` read in it.
Status mend_log(Connection& conn, std::string_view id, DocHead& head) {
  int64_t next = std::max(head.next_seq, head.base_seq + 1);
  if (head.last_row) next = std::max(next, *head.last_row + 1);
  std::vector<int64_t> below;
  if (head.first_row && *head.first_row <= head.base_seq) {
    QV_TRY_ASSIGN(Statement st, Statement::prepare(conn,
                                                   "SELECT seq FROM doc_updates WHERE doc_id = "
                                                   "?1 AND seq <= ?2 ORDER BY seq"));
    QV_TRY_STATUS(st.bind_all(id, head.base_seq));
    while (true) {
      QV_TRY_ASSIGN(bool row, st.step());
      if (!row) break;
      QV_TRY_ASSIGN(int64_t seq, read_int(st, 0));
      below.push_back(seq);
    }
  }
  for (int64_t seq : below) {
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn, "UPDATE doc_updates SET seq = ?3 WHERE doc_id = ?1 AND seq = ?2"));
    QV_TRY_STATUS(st.bind_all(id, seq, next++));
    QV_TRY_STATUS(st.run());
  }
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(conn, "UPDATE documents SET next_seq = ?2 WHERE id = ?1"));
  QV_TRY_STATUS(st.bind_all(id, next));
  QV_TRY_STATUS(st.run());
  log_internal_error("document " + std::string(id) + ": log out of order (base " +
                     std::to_string(head.base_seq) + ", next " + std::to_string(head.next_seq) +
                     ", rows " + (head.first_row ? std::to_string(*head.first_row) : "-") + " to " +
                     (head.last_row ? std::to_string(*head.last_row) : "-") + "), mended: next " +
                     std::to_string(next) + ", " + std::to_string(below.size()) +
                     " rows numbered again");
  // Every row now lies between base_seq and next_seq; the ends are not needed any more.
  head.next_seq = next;
  head.first_row.reset();
  head.last_row.reset();
  return ok_status();
}

// A call on the log, in the one transaction it needs, with the head read in it: a write
// transaction when the call writes, or when the log turns out to need mending (then mended), else
// a read transaction, so that everything the call reads is one state of the file.
struct LogCall {
  std::optional<Transaction> tx;
  std::optional<DocHead> head;  // none: the document has no row
};

Result<LogCall> begin_log_call(Connection& conn, std::string_view id, bool writes) {
  LogCall call;
  {
    QV_TRY_ASSIGN(Transaction tx,
                  writes ? Transaction::begin_immediate(conn) : Transaction::begin(conn));
    call.tx.emplace(std::move(tx));
  }
  QV_TRY_ASSIGN(call.head, read_head(conn, id));
  if (!call.head || !call.head->out_of_order()) return call;
  if (!writes) {
    // Read again in a write transaction: another writer may have mended it meanwhile.
    QV_TRY_STATUS(call.tx->commit());
    call.tx.reset();
    QV_TRY_ASSIGN(Transaction tx, Transaction::begin_immediate(conn));
    call.tx.emplace(std::move(tx));
    QV_TRY_ASSIGN(call.head, read_head(conn, id));
    if (!call.head || !call.head->out_of_order()) return call;
  }
  QV_TRY_STATUS(mend_log(conn, id, *call.head));
  return call;
}

// REQUIRES: inside the begin_immediate() transaction that read `next_seq`.
Status append_updates(Connection& conn, std::string_view id, const SyncRequest& req,
                      int64_t next_seq) {
  for (std::size_t i = 0; i < req.updates.size(); ++i) {
    QV_TRY_ASSIGN(Statement st, Statement::prepare(conn,
                                                   "INSERT INTO doc_updates (doc_id, seq, "
                                                   "client_id, data) VALUES (?1, ?2, ?3, ?4)"));
    QV_TRY_STATUS(
        st.bind_all(id, next_seq + static_cast<int64_t>(i), req.client_id, Blob{req.updates[i]}));
    QV_TRY_STATUS(st.run());
  }
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(conn,
                                   "UPDATE documents SET next_seq = ?2, "
                                   "last_edited_at = ?3, updated_at = ?3 WHERE id = ?1"));
  QV_TRY_STATUS(
      st.bind_all(id, next_seq + static_cast<int64_t>(req.updates.size()), now_timestamp()));
  return st.run();
}

Result<Json> updates_after(Connection& conn, std::string_view id, int64_t after) {
  QV_TRY_ASSIGN(Statement st, Statement::prepare(conn,
                                                 "SELECT seq, client_id, data FROM doc_updates "
                                                 "WHERE doc_id = ?1 AND seq > ?2 ORDER BY seq"));
  QV_TRY_STATUS(st.bind_all(id, after));
  Json list = Json::array();
  while (true) {
    QV_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    QV_TRY_ASSIGN(int64_t seq, read_int(st, 0));
    QV_TRY_ASSIGN(std::string client, read_text(st, 1));
    list.push_back(
        Json{{"seq", seq}, {"clientId", client}, {"data", base64_encode(st.column_bytes(2))}});
  }
  return list;
}

// What a caller at `after` has not seen: the whole state when `after` lies before the base, else
// the rows after it. Read on the call's transaction, so that no compaction by another writer
// falls between the head and the listing.
struct ReadBack {
  int64_t head = 0;
  Json reset = nullptr;
  Json updates = Json::array();
};

Result<ReadBack> read_back(Connection& conn, std::string_view id, const DocHead& head,
                           int64_t after) {
  ReadBack out;
  out.head = head.next_seq - 1;
  if (after < head.base_seq) {
    QV_TRY_ASSIGN(FullState full, load_full_state(conn, id));
    out.reset = Json{{"seq", full.head}, {"state", base64_encode(full.state)}};
  } else {
    QV_TRY_ASSIGN(out.updates, updates_after(conn, id, after));
  }
  return out;
}

}  // namespace

Result<std::optional<FullState>> find_full_state(Connection& conn, std::string_view id) {
  std::vector<std::string> parts;
  FullState out;
  {
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn, "SELECT base_state, next_seq FROM documents WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id));
    QV_TRY_ASSIGN(bool row, st.step());
    if (!row) return std::optional<FullState>{};
    std::string base = st.column_bytes(0);
    if (!base.empty()) parts.push_back(std::move(base));
    QV_TRY_ASSIGN(int64_t next_seq, read_int(st, 1));
    out.head = next_seq - 1;
  }
  {
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn, "SELECT data FROM doc_updates WHERE doc_id = ?1 ORDER BY seq"));
    QV_TRY_STATUS(st.bind_all(id));
    while (true) {
      QV_TRY_ASSIGN(bool row, st.step());
      if (!row) break;
      std::string data = st.column_bytes(0);
      if (!data.empty()) parts.push_back(std::move(data));
    }
  }
  if (parts.size() == 1) {
    out.state = std::move(parts[0]);
  } else if (parts.size() > 1) {
    std::vector<std::string_view> views(parts.begin(), parts.end());
    QV_TRY_ASSIGN(out.state, crdt::merge_updates(views));
  }
  return std::optional<FullState>(std::move(out));
}

Result<FullState> load_full_state(Connection& conn, std::string_view id) {
  QV_TRY_ASSIGN(auto full, find_full_state(conn, id));
  if (!full) return Error{"document " + std::string(id) + " has no row"};
  return std::move(*full);
}

Result<FullState> load_full_state_locked(Store& store, std::string_view id) {
  auto held = store.lock();
  QV_TRY_ASSIGN(Transaction tx, Transaction::begin(held.conn()));
  QV_TRY_ASSIGN(FullState full, load_full_state(held.conn(), id));
  QV_TRY_STATUS(tx.commit());
  return full;
}

Result<int64_t> count_updates(Connection& conn, std::string_view id) {
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(conn, "SELECT COUNT(*) FROM doc_updates WHERE doc_id = ?1"));
  QV_TRY_STATUS(st.bind_all(id));
  QV_TRY_ASSIGN(bool row, st.step());
  if (!row) return Error{"no count"};
  return read_int(st, 0);
}

Status compact_updates(Connection& conn, std::string_view id) {
  // The state is read inside the write transaction: nothing can be appended between the read and
  // the deletion of what it folded in.
  QV_TRY_ASSIGN(Transaction tx, Transaction::begin_immediate(conn));
  QV_TRY_ASSIGN(FullState full, load_full_state(conn, id));
  {
    QV_TRY_ASSIGN(Statement st,
                  Statement::prepare(
                      conn, "UPDATE documents SET base_state = ?2, base_seq = ?3 WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id, Blob{full.state}, full.head));
    QV_TRY_STATUS(st.run());
  }
  {
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn, "DELETE FROM doc_updates WHERE doc_id = ?1 AND seq <= ?2"));
    QV_TRY_STATUS(st.bind_all(id, full.head));
    QV_TRY_STATUS(st.run());
  }
  return tx.commit();
}

HandlerResult load_document(Store& store, std::string_view id) {
  QV_TRY_ASSIGN(auto doc, get_document(store, id));
  if (!doc) return not_found();
  auto held = store.lock();
  Connection& conn = held.conn();
  QV_TRY_ASSIGN(LogCall call, begin_log_call(conn, id, false));
  if (!call.head) return not_found();  // deleted since the first hold
  QV_TRY_ASSIGN(FullState full, load_full_state(conn, id));
  QV_TRY_STATUS(call.tx->commit());
  return ApiResponse{200, Json{{"document", document_detail_json(*doc)},
                               {"seq", full.head},
                               {"state", base64_encode(full.state)}}};
}

HandlerResult sync_document(Store& store, std::string_view id, const Json& body) {
  SyncRequest req;
  if (auto answer = read_sync_request(body, req)) return *answer;

  auto held = store.lock();
  Connection& conn = held.conn();
  const bool appends = !req.updates.empty();
  // The head read, the append, the new next_seq and the read-back in one transaction (a write
  // transaction when appending): a second writer on the file (another process) waits for it, so
  // sequence numbers are never handed out twice and the listing matches the head.
  QV_TRY_ASSIGN(LogCall call, begin_log_call(conn, id, appends));
  if (!call.head) return not_found();
  DocHead& head = *call.head;
  if (appends && head.trashed) return document_trashed();
  if (appends) {
    QV_TRY_STATUS(append_updates(conn, id, req, head.next_seq));
    head.next_seq += static_cast<int64_t>(req.updates.size());
  }

  Json reset = nullptr;
  Json updates = Json::array();
  int64_t seq = req.after;
  auto back = read_back(conn, id, head, req.after);
  if (back.ok()) {
    seq = back->head;
    reset = std::move(back->reset);
    updates = std::move(back->updates);
  } else if (!appends || conn.autocommit()) {
    // Nothing of this call is stored (SQLite rolls a transaction back on some failures).
    return back.error();
  }
  QV_TRY_STATUS(call.tx->commit());
  // The append is committed: a failure from here on must not fail the call, or the page would
  // send the same batch again and it would be stored twice. What could not be read back is
  // answered with the caller's own position, so its next sync is sent it; the log is compacted by
  // a later sync.
  if (!back.ok()) log_internal_error(back.error().message);
  auto count = count_updates(conn, id);
  Status compacted = count.ok() ? ok_status() : Status(count.error());
  if (count.ok() && *count > kCompactionThreshold) compacted = compact_updates(conn, id);
  if (!compacted.ok()) log_internal_error(compacted.error().message);

  Json answer = Json::object();
  answer["presence"] = Json::array();
  answer["reset"] = std::move(reset);
  answer["role"] = "owner";
  answer["seq"] = seq;
  answer["title"] = head.title;
  answer["trashed"] = head.trashed;
  answer["updates"] = std::move(updates);
  return ApiResponse{200, std::move(answer)};
}

}  // namespace qv
