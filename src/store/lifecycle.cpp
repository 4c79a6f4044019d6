// Open, create, copy, retitle, star, trash, restore and delete.
#include "store/lifecycle.h"

#include "store/crdt_log.h"
#include "store/document_json.h"
#include "store/handlers.h"
#include "store/records.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace qv {
namespace {

// Reloads a document after a write and answers it. The row can only be missing when another
// call deleted the document in between; that is answered as the document being gone.
HandlerResult answer_document(Store& store, std::string_view id, uint16_t status) {
  QV_TRY_ASSIGN(auto doc, get_document(store, id));
  if (!doc) return not_found();
  return ApiResponse{status, document_detail_json(*doc)};
}

// One UPDATE with (id, value) under its own lock hold; the number of rows changed.
template <class V>
Result<int64_t> update_one(Store& store, std::string_view sql, std::string_view id,
                           const V& value) {
  auto held = store.lock();
  QV_TRY_ASSIGN(Statement st, Statement::prepare(held.conn(), sql));
  QV_TRY_STATUS(st.bind_all(id, value));
  QV_TRY_STATUS(st.run());
  return held->changes();
}

}  // namespace

Result<std::string> insert_document(Connection& conn, std::string_view title) {
  std::string id = new_id("loc_");
  std::string now = now_timestamp();
  QV_TRY_ASSIGN(
      Statement st,
      Statement::prepare(conn,
                         "INSERT INTO documents (id, title, created_at, updated_at, "
                         "last_edited_at, last_opened_at) VALUES (?1, ?2, ?3, ?3, ?3, ?3)"));
  QV_TRY_STATUS(st.bind_all(id, title, now));
  QV_TRY_STATUS(st.run());
  return id;
}

std::string title_from_body(const Json& body, std::string_view default_title) {
  const Json& t = body_member(body, "title");
  std::string_view text = t.is_string() ? std::string_view(t.get_ref<const std::string&>()) : "";
  std::string_view title = cut_chars(trim_white_space(text), kMaxTitleChars);
  return title.empty() ? std::string(default_title) : std::string(title);
}

HandlerResult open_document(Store& store, std::string_view id) {
  QV_TRY_ASSIGN(int64_t changed,
                update_one(store, "UPDATE documents SET last_opened_at = ?2 WHERE id = ?1", id,
                           now_timestamp()));
  if (changed == 0) return not_found();
  return answer_document(store, id, 200);
}

HandlerResult create_document(Store& store, const Json& body) {
  std::string title = title_from_body(body, "Untitled document");
  std::string id;
  {
    auto held = store.lock();
    QV_TRY_ASSIGN(id, insert_document(held.conn(), title));
  }
  return answer_document(store, id, 201);
}

HandlerResult copy_document(Store& store, std::string_view id, const Json& body) {
  QV_TRY_ASSIGN(auto source, get_document(store, id));
  if (!source) return not_found();
  std::string title = title_from_body(body, "Copy of " + source->title);
  std::string new_id_text;
  {
    auto held = store.lock();
    Connection& conn = held.conn();
    // The source's state is read in the copy's write transaction: one state of the file, and
    // nothing a second writer does falls between the read and the insert.
    QV_TRY_ASSIGN(Transaction tx, Transaction::begin_immediate(conn));
    QV_TRY_ASSIGN(auto found, find_full_state(conn, id));
    if (!found) return not_found();  // deleted since the first hold
    const FullState& state = *found;
    QV_TRY_ASSIGN(new_id_text, insert_document(conn, title));
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn,
                           "UPDATE documents SET base_state = ?2, content_json = ?3, "
                           "plain_text = ?4, word_count = ?5, excerpt = ?6 WHERE id = ?1"));
    QV_TRY_STATUS(st.bind(1, new_id_text));
    QV_TRY_STATUS(state.state.empty() ? st.bind(2, nullptr) : st.bind(2, Blob{state.state}));
    QV_TRY_STATUS(st.bind(3, source->content_json));
    QV_TRY_STATUS(st.bind(4, source->plain_text));
    QV_TRY_STATUS(st.bind(5, source->word_count));
    QV_TRY_STATUS(st.bind(6, source->excerpt));
    QV_TRY_STATUS(st.run());
    QV_TRY_STATUS(tx.commit());
  }
  return answer_document(store, new_id_text, 201);
}

HandlerResult retitle_document(Store& store, std::string_view id, const Json& body) {
  QV_TRY_ASSIGN(auto doc, get_document(store, id));
  if (!doc) return not_found();
  if (doc->trashed_at) return document_trashed();
  std::string title = title_from_body(body, doc->title);
  {
    auto held = store.lock();
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(held.conn(),
                           "UPDATE documents SET title = ?2, updated_at = ?3 WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id, title, now_timestamp()));
    QV_TRY_STATUS(st.run());
  }
  return answer_document(store, id, 200);
}

HandlerResult set_starred(Store& store, std::string_view id, const Json& body) {
  const Json& starred = body_member(body, "starred");
  if (!starred.is_boolean()) {
    return error_response(400, "VALIDATION_ERROR", "starred must be a boolean");
  }
  bool value = starred.get<bool>();
  QV_TRY_ASSIGN(int64_t changed,
                update_one(store, "UPDATE documents SET starred = ?2 WHERE id = ?1", id,
                           int64_t{value ? 1 : 0}));
  if (changed == 0) return not_found();
  return ApiResponse{200, Json{{"starred", value}}};
}

HandlerResult set_trashed(Store& store, std::string_view id, bool trash) {
  std::optional<std::string> value;
  if (trash) value = now_timestamp();
  QV_TRY_ASSIGN(int64_t changed,
                update_one(store, "UPDATE documents SET trashed_at = ?2 WHERE id = ?1", id, value));
  if (changed == 0) return not_found();
  return answer_document(store, id, 200);
}

HandlerResult delete_document(Store& store, std::string_view id) {
  QV_TRY_ASSIGN(auto doc, get_document(store, id));
  if (!doc) return not_found();
  if (!doc->trashed_at) {
    return error_response(409, "NOT_IN_TRASH", "Move the document to trash first");
  }
  {
    auto held = store.lock();
    Connection& conn = held.conn();
    // The trash is checked again inside the deleting transaction: a restore (from another call,
    // or another program on the folder) since the first check wins, and this call is told so
    // instead of deleting a document the user has just got back.
    QV_TRY_ASSIGN(Transaction tx, Transaction::begin_immediate(conn));
    QV_TRY_ASSIGN(auto now, get_document_locked(conn, id));
    if (!now) return not_found();
    if (!now->trashed_at) {
      return error_response(409, "NOT_IN_TRASH", "Move the document to trash first");
    }
    QV_TRY_ASSIGN(Statement st, Statement::prepare(conn, "DELETE FROM documents WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id));
    QV_TRY_STATUS(st.run());
    QV_TRY_STATUS(tx.commit());
  }
  return ApiResponse{204, nullptr};
}

}  // namespace qv
