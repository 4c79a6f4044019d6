// GET documents/{id}/load and POST documents/{id}/sync, and the full-state and compaction steps
// they share with the copy and the upload.
#include "store/crdt_log.h"

#include <limits>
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

struct DocHead {
  std::string title;
  bool trashed = false;
  int64_t base_seq = 0;
  int64_t next_seq = 1;
};

Result<std::optional<DocHead>> read_head(Connection& conn, std::string_view id) {
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(conn,
                                   "SELECT title, trashed_at, base_seq, next_seq FROM "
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
  return std::optional<DocHead>(std::move(h));
}

Status append_updates(Connection& conn, std::string_view id, const SyncRequest& req,
                      int64_t next_seq) {
  QV_TRY_ASSIGN(Transaction tx, Transaction::begin(conn));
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
  QV_TRY_STATUS(st.run());
  return tx.commit();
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

}  // namespace

Result<FullState> load_full_state(Connection& conn, std::string_view id) {
  std::vector<std::string> parts;
  FullState out;
  {
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn, "SELECT base_state, next_seq FROM documents WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id));
    QV_TRY_ASSIGN(bool row, st.step());
    if (!row) return Error{"document " + std::string(id) + " has no row"};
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
  return out;
}

Result<FullState> load_full_state_locked(Store& store, std::string_view id) {
  auto held = store.lock();
  return load_full_state(held.conn(), id);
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
  QV_TRY_ASSIGN(FullState full, load_full_state(conn, id));
  QV_TRY_ASSIGN(Transaction tx, Transaction::begin(conn));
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
  QV_TRY_ASSIGN(FullState full, load_full_state_locked(store, id));
  return ApiResponse{200, Json{{"document", document_detail_json(*doc)},
                               {"seq", full.head},
                               {"state", base64_encode(full.state)}}};
}

HandlerResult sync_document(Store& store, std::string_view id, const Json& body) {
  SyncRequest req;
  if (auto answer = read_sync_request(body, req)) return *answer;

  auto held = store.lock();
  Connection& conn = held.conn();
  QV_TRY_ASSIGN(auto head, read_head(conn, id));
  if (!head) return not_found();
  if (!req.updates.empty() && head->trashed) return document_trashed();
  int64_t next_seq = head->next_seq;
  if (!req.updates.empty()) {
    QV_TRY_STATUS(append_updates(conn, id, req, next_seq));
    next_seq += static_cast<int64_t>(req.updates.size());
  }
  int64_t seq = next_seq - 1;

  Json reset = nullptr;
  Json updates = Json::array();
  if (req.after < head->base_seq) {
    QV_TRY_ASSIGN(FullState full, load_full_state(conn, id));
    reset = Json{{"seq", seq}, {"state", base64_encode(full.state)}};
  } else {
    QV_TRY_ASSIGN(updates, updates_after(conn, id, req.after));
  }

  // The append is committed: a failure from here on must not fail the call, or the page would
  // send the same batch again and it would be stored twice. The log is compacted by a later
  // sync instead.
  auto count = count_updates(conn, id);
  Status compacted = count.ok() ? ok_status() : Status(count.error());
  if (count.ok() && *count > kCompactionThreshold) compacted = compact_updates(conn, id);
  if (!compacted.ok()) log_internal_error(compacted.error().message);

  Json answer = Json::object();
  answer["presence"] = Json::array();
  answer["reset"] = std::move(reset);
  answer["role"] = "owner";
  answer["seq"] = seq;
  answer["title"] = head->title;
  answer["trashed"] = head->trashed;
  answer["updates"] = std::move(updates);
  return ApiResponse{200, std::move(answer)};
}

}  // namespace qv
