// Snapshots (the page's content JSON and plain text, with automatic versions at most once per
// 1,800 s) and named versions.
#include "store/versions.h"

#include <chrono>

#include "store/handlers.h"
#include "store/records.h"
#include "store/store.h"
#include "util/ids.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace qv {
namespace {

// The automatic-version interval is measured against the document's last_auto_version_at: 1800 s,
// so snapshots 10 minutes apart add at most one automatic version.
constexpr std::chrono::seconds kAutoVersionInterval{1800};
// The excerpt is cut in characters, not bytes; for ASCII text the two coincide, as with a
// 160-character excerpt of repeated "a ".
constexpr std::size_t kExcerptChars = 160;
constexpr std::size_t kMaxVersionNameChars = 100;

// createdBy is always null. Content and plain text are left out, which keeps the list answer
// small; get_version_response adds them for a single version.
Json version_json(const Version& v) {
  Json j = Json::object();
  j["createdAt"] = v.created_at;
  j["createdBy"] = nullptr;
  j["id"] = v.id;
  j["isAuto"] = v.is_auto;
  j["name"] = v.name ? Json(*v.name) : Json(nullptr);
  j["wordCount"] = v.word_count;
  return j;
}

// A string `name` trimmed and cut to 100 characters; none when that leaves nothing.
std::optional<std::string> version_name(const Json& body) {
  const Json& name = body_member(body, "name");
  if (!name.is_string()) return std::nullopt;
  // Trimming comes before the cut, so " v1 " becomes "v1", and 150 letters become the first 100.
  std::string_view cut =
      cut_chars(trim_white_space(name.get_ref<const std::string&>()), kMaxVersionNameChars);
  if (cut.empty()) return std::nullopt;
  return std::string(cut);
}

bool auto_version_due(const std::optional<ParsedTime>& last, TimePoint now) {
  if (!last) return true;
  auto now_us = std::chrono::time_point_cast<std::chrono::microseconds>(now);
  // The comparison is >=, so exactly 1800 s after the last automatic version counts as due. A
  // stored time in the future gives a negative difference, and that is never due.
  return now_us - *last >= kAutoVersionInterval;
}

Result<std::optional<Version>> get_version(Store& store, std::string_view id,
                                           std::string_view vid) {
  auto held = store.lock();
  QV_TRY_ASSIGN(Statement st, Statement::prepare(
                                  held.conn(), "SELECT " + std::string(VERSION_COLUMNS) +
                                                   " FROM versions WHERE id = ?1 AND doc_id = ?2"));
  // vid binds to ?1 and id to ?2, the order of the WHERE clause.
  QV_TRY_STATUS(st.bind_all(vid, id));
  QV_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<Version>{};
  QV_TRY_ASSIGN(Version v, map_version_row(st));
  return std::optional<Version>(std::move(v));
}

// The content JSON of the newest version of either kind: none when the document has no version,
// a null optional inside when that version's content is NULL.
Result<std::optional<std::optional<std::string>>> latest_version_content(Connection& conn,
                                                                         std::string_view id) {
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(conn,
                                   "SELECT content_json FROM versions WHERE doc_id = ?1 "
                                   "ORDER BY created_at DESC LIMIT 1"));
  QV_TRY_STATUS(st.bind_all(id));
  QV_TRY_ASSIGN(bool row, st.step());
  if (!row) return std::optional<std::optional<std::string>>{};
  QV_TRY_ASSIGN(auto content, read_optional_text(st, 0));
  return std::optional<std::optional<std::string>>(std::move(content));
}

// The name pointer decides the placeholder layout: null means the SQL carries a literal NULL name,
// so the automatic insert uses ?1 to ?6 and the named insert ?1 to ?7. An engaged optional behind
// a non-null pointer binds text, an empty one binds NULL.
Status insert_version(Connection& conn, std::string_view sql, const std::string& vid,
                      std::string_view doc_id, const std::optional<std::string>* name,
                      const std::optional<std::string>& content, std::string_view plain_text,
                      int64_t word_count, std::string_view created_at) {
  QV_TRY_ASSIGN(Statement st, Statement::prepare(conn, sql));
  int i = 0;
  QV_TRY_STATUS(st.bind(++i, vid));
  QV_TRY_STATUS(st.bind(++i, doc_id));
  if (name) QV_TRY_STATUS(st.bind(++i, *name));
  QV_TRY_STATUS(st.bind(++i, content));
  QV_TRY_STATUS(st.bind(++i, plain_text));
  QV_TRY_STATUS(st.bind(++i, word_count));
  QV_TRY_STATUS(st.bind(++i, created_at));
  return st.run();
}

// A version insert fails its foreign key when the document was deleted since it was read (by
// another call between two holds, or by another process): the document is gone. Any other
// failure stays the store's.
HandlerResult gone_or(Connection& conn, std::string_view id, const Error& failure) {
  // Only a clean re-read that finds no row turns the failure into NOT_FOUND; if the re-read itself
  // fails, the original error is returned.
  auto still = get_document_locked(conn, id);
  if (still.ok() && !*still) return not_found();
  return failure;
}

}  // namespace

Result<std::vector<Version>> list_versions(Store& store, std::string_view id) {
  // All rows are stepped under this single hold, so the list is taken from one state of the table.
  auto held = store.lock();
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(held.conn(), "SELECT " + std::string(VERSION_COLUMNS) +
                                                    " FROM versions WHERE doc_id = ?1 "
                                                    "ORDER BY created_at DESC"));
  QV_TRY_STATUS(st.bind_all(id));
  std::vector<Version> out;
  while (true) {
    QV_TRY_ASSIGN(bool row, st.step());
    if (!row) break;
    QV_TRY_ASSIGN(Version v, map_version_row(st));
    out.push_back(std::move(v));
  }
  return out;
}

// Validation comes before any read, so a bad body gets 400 even for an unknown id. The document is
// then read under one hold and written under a second, so each later step rechecks that the row
// still exists.
HandlerResult save_snapshot(Store& store, std::string_view id, const Json& body) {
  const Json& content = body_member(body, "contentJson");
  if (!content.is_object() || !body_member(content, "type").is_string() ||
      content["type"].get_ref<const std::string&>() != "doc") {
    return error_response(400, "VALIDATION_ERROR", "contentJson.type must be \"doc\"");
  }
  const Json& plain = body_member(body, "plainText");
  // A missing or non-string plainText becomes empty; empty or white-space-only text also prevents
  // any automatic version.
  std::string plain_text = plain.is_string() ? plain.get<std::string>() : std::string();

  QV_TRY_ASSIGN(auto doc, get_document(store, id));
  if (!doc) return not_found();
  // Trashed documents refuse snapshots, while create_version below does not check the trash.
  if (doc->trashed_at) return document_trashed();

  // The stored content is the re-serialized JSON, not the request text; this same string is later
  // compared with the newest version's content.
  std::string content_text = dump_json(content);
  TimePoint now_tp = std::chrono::system_clock::now();
  std::string now = format_timestamp(now_tp);
  int64_t words = static_cast<int64_t>(count_words(plain_text));

  auto held = store.lock();
  Connection& conn = held.conn();
  // join_words collapses runs of white space before the cut: "  one,\ttwo \n" gives the excerpt
  // "one, two" and a word count of 2.
  std::string excerpt = std::string(cut_chars(join_words(plain_text), kExcerptChars));
  {
    QV_TRY_ASSIGN(Statement st,
                  Statement::prepare(conn,
                                     "UPDATE documents SET content_json = ?2, plain_text = ?3, "
                                     "word_count = ?4, excerpt = ?5,\n"
                                     "  last_edited_at = ?6, updated_at = ?6 WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id, content_text, plain_text, words, excerpt, now));
    QV_TRY_STATUS(st.run());
    // No changed row means the document was deleted between the first hold and this one.
    if (conn.changes() == 0) return not_found();  // deleted since the first hold
  }
  std::optional<ParsedTime> last_auto;
  {
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn, "SELECT last_auto_version_at FROM documents WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id));
    QV_TRY_ASSIGN(bool row, st.step());
    if (!row) return not_found();  // deleted by another process since the update
    QV_TRY_ASSIGN(auto text, read_optional_text(st, 0));
    // Text that does not parse leaves last_auto empty, which counts as due.
    if (text) last_auto = parse_rfc3339(*text);
  }
  // White-space-only text skips the whole block: neither a version nor a new last_auto_version_at
  // is written.
  if (auto_version_due(last_auto, now_tp) && !trim_white_space(plain_text).empty()) {
    QV_TRY_ASSIGN(auto latest, latest_version_content(conn, id));
    // An insert happens when there is no version, the newest one has NULL content, or its content
    // text differs. Newest is chosen over both kinds, so an identical named version also
    // suppresses it.
    if (!latest || !*latest || **latest != content_text) {
      Status inserted =
          insert_version(conn,
                         "INSERT INTO versions (id, doc_id, name, is_auto, "
                         "content_json, plain_text, word_count, created_at)\n"
                         "VALUES (?1, ?2, NULL, 1, ?3, ?4, ?5, ?6)",
                         new_id("ver_"), id, nullptr, content_text, plain_text, words, now);
      if (!inserted.ok()) return gone_or(conn, id, inserted.error());
    }
    // The interval restarts even when the insert was skipped as a duplicate, so the next automatic
    // version waits another 1800 s.
    QV_TRY_ASSIGN(
        Statement st,
        Statement::prepare(conn, "UPDATE documents SET last_auto_version_at = ?2 WHERE id = ?1"));
    QV_TRY_STATUS(st.bind_all(id, now));
    QV_TRY_STATUS(st.run());
  }
  return ApiResponse{200, Json{{"savedAt", now}}};
}

// A named version copies the document as last stored, not anything from the body except the name;
// there is no trash check, so trashed documents can still be versioned.
HandlerResult create_version(Store& store, std::string_view id, const Json& body) {
  QV_TRY_ASSIGN(auto doc, get_document(store, id));
  if (!doc) return not_found();
  Version v;
  v.id = new_id("ver_");
  v.name = version_name(body);
  v.is_auto = false;
  v.content_json = doc->content_json;
  v.plain_text = doc->plain_text;
  v.word_count = doc->word_count;
  v.created_at = now_timestamp();
  {
    auto held = store.lock();
    Status inserted =
        insert_version(held.conn(),
                       "INSERT INTO versions (id, doc_id, name, is_auto, "
                       "content_json, plain_text, word_count, created_at)\n"
                       "VALUES (?1, ?2, ?3, 0, ?4, ?5, ?6, ?7)",
                       v.id, id, &v.name, v.content_json, v.plain_text, v.word_count, v.created_at);
    if (!inserted.ok()) return gone_or(held.conn(), id, inserted.error());
  }
  // The answer is built from the in-memory Version, not re-read from the database.
  return ApiResponse{201, version_json(v)};
}

HandlerResult rename_version(Store& store, std::string_view id, std::string_view vid,
                             const Json& body) {
  QV_TRY_ASSIGN(auto found, get_version(store, id, vid));
  if (!found) return not_found();
  std::optional<std::string> name = version_name(body);
  // A name turns any version into a named one. No name keeps the old flag: an automatic version
  // stays automatic, and a named one becomes unnamed but not automatic.
  bool is_auto = name ? false : found->is_auto;
  {
    auto held = store.lock();
    QV_TRY_ASSIGN(Statement st,
                  Statement::prepare(held.conn(),
                                     "UPDATE versions SET name = ?2, is_auto = ?3 WHERE id = ?1"));
    // An absent name binds NULL, clearing the stored name.
    QV_TRY_STATUS(st.bind_all(vid, name, int64_t{is_auto ? 1 : 0}));
    QV_TRY_STATUS(st.run());
  }
  // The row is read back so the answer shows what was stored, including created_at and word_count
  // as they are in the table.
  QV_TRY_ASSIGN(auto renamed, get_version(store, id, vid));
  // Only a deletion of the document in between can remove the version: it is gone.
  if (!renamed) return not_found();
  return ApiResponse{200, version_json(*renamed)};
}

HandlerResult list_versions_response(Store& store, std::string_view id) {
  // The document check makes an unknown id NOT_FOUND rather than an empty list.
  QV_TRY_ASSIGN(auto doc, get_document(store, id));
  if (!doc) return not_found();
  QV_TRY_ASSIGN(auto versions, list_versions(store, id));
  Json list = Json::array();
  for (const Version& v : versions) list.push_back(version_json(v));
  // autoVersionLimit is always null.
  return ApiResponse{200, Json{{"autoVersionLimit", nullptr}, {"versions", std::move(list)}}};
}

HandlerResult get_version_response(Store& store, std::string_view id, std::string_view vid) {
  QV_TRY_ASSIGN(auto found, get_version(store, id, vid));
  if (!found) return not_found();
  Json j = version_json(*found);
  std::optional<Json> content;
  // NULL content, or content that does not parse, is answered with an empty doc,
  // {"type":"doc","content":[]}.
  if (found->content_json) content = parse_json(*found->content_json);
  j["contentJson"] =
      content ? std::move(*content) : Json{{"type", "doc"}, {"content", Json::array()}};
  j["plainText"] = found->plain_text;
  return ApiResponse{200, std::move(j)};
}

}  // namespace qv
