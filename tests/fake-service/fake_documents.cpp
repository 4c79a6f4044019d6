/*
 * Serves the document resources under /api/docs-hub/documents from in-memory state.
 * documents_route first checks the prefix and the bearer user, parses the body (null when
 * unparsable), and splits the path into segments. With no segment it lists or creates documents.
 * Otherwise the first segment must name one of the user's documents, and the rest goes to
 * comments_route or document_action. sync appends base64 updates to a per-document log numbered
 * from 1, and load merges that log with crdt::merge_updates into one state. snapshot stores
 * content JSON and plain text, which new versions copy.
 */
#include <algorithm>

#include "crdt/crdt.h"
#include "fake_state.h"
#include "util/base64.h"
#include "util/form_query.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace qv::fake {

namespace {

constexpr std::string_view kRoot = "/api/docs-hub/documents";

// Drops empty segments, so repeated and trailing slashes add nothing: kRoot + "//x/sync/" gives
// [x, sync]. The path must begin with kRoot.
std::vector<std::string> segments_after_root(const std::string& path) {
  std::vector<std::string> out;
  std::string_view rest = std::string_view(path).substr(kRoot.size());
  while (!rest.empty()) {
    if (rest.front() == '/') {
      rest.remove_prefix(1);
      continue;
    }
    std::size_t end = rest.find('/');
    out.emplace_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
  }
  return out;
}

// The sharing, publishing and editor fields are fixed, since every caller passes the requesting
// user, who owns the document. The excerpt is the first 200 characters of the plain text.
Json document_json(const AccountDocument& doc, const User& owner) {
  return {{"blocked", nullptr},
          {"createdAt", doc.created_at},
          {"excerpt", std::string(cut_chars(doc.plain_text, 200))},
          {"id", doc.id},
          {"isPublished", false},
          {"lastEditedAt", doc.last_edited_at},
          {"lastEditedBy", nullptr},
          {"lastOpenedAt", doc.last_opened_at ? Json(*doc.last_opened_at) : Json(nullptr)},
          {"linkAccess", "restricted"},
          {"linkRole", "viewer"},
          {"owner", {{"id", owner.id}, {"name", owner.name}, {"profileImage", nullptr}}},
          {"publishedId", nullptr},
          {"role", "owner"},
          {"starred", doc.starred},
          {"title", doc.title},
          {"trashedAt", doc.trashed_at ? Json(*doc.trashed_at) : Json(nullptr)},
          {"updatedAt", doc.updated_at},
          {"wordCount", doc.word_count}};
}

// Content and plain text are included only when with_content is set, which only the single-version
// GET does. A version taken before any snapshot has null content and is answered as an empty doc.
Json version_json(const AccountVersion& v, bool with_content) {
  Json out = {{"createdAt", v.created_at},
              {"createdBy", nullptr},
              {"id", v.id},
              {"isAuto", v.is_auto},
              {"name", v.name ? Json(*v.name) : Json(nullptr)},
              {"wordCount", v.word_count}};
  if (with_content) {
    out["contentJson"] =
        v.content.is_null() ? Json{{"content", Json::array()}, {"type", "doc"}} : v.content;
    out["plainText"] = v.plain_text;
  }
  return out;
}

Reply not_found() { return error_reply(404, "NOT_FOUND", "Document not found"); }

// Unlike comment content, an overlong title is cut to 200 characters rather than refused. A
// missing, non-string or blank title gives the fallback, and "  Plan " becomes "Plan".
std::string title_from(const Json& body, const std::string& fallback) {
  std::string title;
  if (body.is_object() && body.contains("title") && body["title"].is_string()) {
    title = std::string(cut_chars(trim_white_space(body["title"].get<std::string>()), 200));
  }
  return title.empty() ? fallback : title;
}

// view defaults to recent. shared always lists nothing, trash lists only trashed documents, and
// every other view lists only untrashed ones; starred also needs the star. q matches a
// case-sensitive substring of the title or plain text. Rows are sorted newest edit first by
// comparing timestamps as strings, with no paging.
Reply list(FakeService::State& state, const User& user, const RecordedRequest& req) {
  std::string view = "recent", q;
  std::size_t mark = req.target.find('?');
  if (mark != std::string::npos) {
    for (const auto& [name, value] : parse_form_urlencoded(req.target.substr(mark + 1))) {
      if (name == "view") view = value;
      if (name == "q") q = value;
    }
  }
  Json documents = Json::array();
  std::vector<const AccountDocument*> rows;
  for (const auto& [id, doc] : state.documents) {
    if (doc.owner != user.id || view == "shared") continue;
    if ((view == "trash") != doc.trashed_at.has_value()) continue;
    if (view == "starred" && !doc.starred) continue;
    if (!q.empty() && doc.title.find(q) == std::string::npos &&
        doc.plain_text.find(q) == std::string::npos) {
      continue;
    }
    rows.push_back(&doc);
  }
  std::sort(rows.begin(), rows.end(),
            [](auto* a, auto* b) { return a->last_edited_at > b->last_edited_at; });
  for (const AccountDocument* doc : rows) documents.push_back(document_json(*doc, user));
  return Reply{200, Json{{"documents", documents}, {"nextCursor", nullptr}}};
}

Reply sync(AccountDocument& doc, const Json& body) {
  if (!body.is_object() || !body.contains("after") || !body["after"].is_number_integer()) {
    return error_reply(400, "VALIDATION_ERROR", "after is required");
  }
  const long long after = body["after"].get<long long>();
  std::string client_id;
  if (body.contains("clientId") && body["clientId"].is_string()) client_id = body["clientId"];
  // An updates member that is not an array is ignored, and the sync only reads.
  if (body.contains("updates") && body["updates"].is_array()) {
    // Every update is checked to be a string before any is appended, so one bad entry leaves the
    // log untouched. The text itself is first decoded by load.
    for (const Json& update : body["updates"]) {
      if (!update.is_string())
        return error_reply(400, "VALIDATION_ERROR", "updates must be base64");
    }
    // A trashed document refuses new updates with 403, yet a sync with no updates still reads it.
    if (!body["updates"].empty() && doc.trashed_at) {
      return error_reply(403, "DOCUMENT_TRASHED", "Restore the document to edit it");
    }
    for (const Json& update : body["updates"]) {
      // Sequence numbers start at 1 and equal the position in the log. Two updates on an empty log
      // get 1 and 2, and a later sync with after 1 returns only the second.
      doc.log.push_back({static_cast<long long>(doc.log.size()) + 1, client_id, update});
    }
    if (!body["updates"].empty()) doc.last_edited_at = doc.updated_at = now_timestamp();
  }
  Json updates = Json::array();
  for (const LoggedUpdate& u : doc.log) {
    if (u.seq > after)
      updates.push_back({{"clientId", u.client_id}, {"data", u.data}, {"seq", u.seq}});
  }
  return Reply{200, Json{{"presence", Json::array()},
                         {"reset", nullptr},
                         {"role", "owner"},
                         {"seq", static_cast<long long>(doc.log.size())},
                         {"title", doc.title},
                         {"trashed", doc.trashed_at.has_value()},
                         {"updates", updates}}};
}

// contentJson must be an object whose type is doc. A missing or non-string plainText is stored as
// empty and counts zero words. The log is not touched.
Reply snapshot(AccountDocument& doc, const Json& body) {
  if (!body.is_object() || !body.contains("contentJson") || !body["contentJson"].is_object() ||
      body["contentJson"].value("type", Json()) != "doc") {
    return error_reply(400, "VALIDATION_ERROR", "contentJson.type must be \"doc\"");
  }
  doc.content = body["contentJson"];
  doc.plain_text = body.contains("plainText") && body["plainText"].is_string()
                       ? body["plainText"].get<std::string>()
                       : "";
  doc.word_count = static_cast<long long>(count_words(doc.plain_text));
  doc.last_edited_at = doc.updated_at = now_timestamp();
  return Reply{200, Json{{"savedAt", doc.updated_at}}};
}

// The whole log merged into one state, as the service answers a load. A log that does not
// merge (tests may send bytes that are no update) is answered with no state at 0: the client
// then takes the whole log with its first sync.
Reply load(const AccountDocument& doc, const User& user) {
  std::vector<std::string> raw;
  bool mergeable = true;
  // One entry that does not decode strictly makes the whole log unmergeable. Entries that decode
  // to no bytes are left out of the merge without spoiling it.
  for (const LoggedUpdate& u : doc.log) {
    std::optional<std::string> bytes = base64_decode_strict(u.data);
    mergeable = mergeable && bytes.has_value();
    if (bytes && !bytes->empty()) raw.push_back(std::move(*bytes));
  }
  std::string state;
  // With nothing to merge, the state stays empty, yet seq is still the log length.
  if (mergeable && !raw.empty()) {
    Result<std::string> merged = crdt::merge_updates({raw.begin(), raw.end()});
    if (merged) state = base64_encode(*merged);
    mergeable = merged.ok();
  }
  // A failed decode or merge answers seq 0, so a sync after 0 then returns every logged update.
  const long long seq = mergeable ? static_cast<long long>(doc.log.size()) : 0;
  return Reply{200, Json{{"document", document_json(doc, user)}, {"seq", seq}, {"state", state}}};
}

// A version's name as given (trimmed, at most 100 characters); a blank name takes it away.
std::optional<std::string> version_name(const Json& body) {
  if (!body.is_object() || !body.contains("name") || !body["name"].is_string()) return std::nullopt;
  std::string name(cut_chars(trim_white_space(body["name"].get<std::string>()), 100));
  if (name.empty()) return std::nullopt;
  return name;
}

// A blank name clears the name but leaves is_auto as it was. A real name also marks the version as
// not automatic.
void rename(AccountVersion& v, const Json& body) {
  v.name = version_name(body);
  if (v.name) v.is_auto = false;
}

// seg[0] is the document id; the route is chosen by segment count, then by method and action.
Reply document_action(FakeService::State& state, const User& user, const RecordedRequest& req,
                      AccountDocument& doc, const std::vector<std::string>& seg, const Json& body) {
  const std::string& m = req.method;
  if (seg.size() == 1) {
    if (m == "GET") {
      doc.last_opened_at = now_timestamp();
      return Reply{200, document_json(doc, user)};
    }
    if (m == "PATCH") {
      doc.title = title_from(body, doc.title);
      doc.updated_at = now_timestamp();
      return Reply{200, document_json(doc, user)};
    }
    if (m == "DELETE") {
      // Deletion works only from the trash. doc refers to the entry being erased, so nothing may
      // read it after the erase.
      if (!doc.trashed_at)
        return error_reply(409, "NOT_IN_TRASH", "Move the document to trash first");
      state.documents.erase(doc.id);
      return Reply{204, std::nullopt};
    }
  }
  if (seg.size() == 2) {
    const std::string& action = seg[1];
    if (m == "GET" && action == "load") return load(doc, user);
    if (m == "POST" && action == "sync") return sync(doc, body);
    if (m == "POST" && action == "snapshot") return snapshot(doc, body);
    if (m == "GET" && action == "versions") {
      Json versions = Json::array();
      // Versions are listed newest first by walking the stored order backwards.
      for (auto it = doc.versions.rbegin(); it != doc.versions.rend(); ++it) {
        versions.push_back(version_json(*it, false));
      }
      return Reply{200, Json{{"autoVersionLimit", nullptr}, {"versions", versions}}};
    }
    if (m == "POST" && action == "versions") {
      // A new version copies the document's current content, plain text and word count and is not
      // automatic. A body without a usable name leaves it unnamed.
      AccountVersion v{state.next("ver_"), std::nullopt,   false,          doc.content,
                       doc.plain_text,     doc.word_count, now_timestamp()};
      v.name = version_name(body);
      doc.versions.push_back(v);
      return Reply{201, version_json(v, false)};
    }
    if (m == "POST" && action == "star") {
      if (!body.is_object() || !body.contains("starred") || !body["starred"].is_boolean()) {
        return error_reply(400, "VALIDATION_ERROR", "starred must be a boolean");
      }
      doc.starred = body["starred"].get<bool>();
      return Reply{200, Json{{"starred", doc.starred}}};
    }
    // Trashing an already trashed document renews trashed_at. Restoring one not in the trash only
    // renews updated_at.
    if (m == "POST" && (action == "trash" || action == "restore")) {
      if (action == "trash") {
        doc.trashed_at = now_timestamp();
      } else {
        doc.trashed_at.reset();
      }
      doc.updated_at = now_timestamp();
      return Reply{200, document_json(doc, user)};
    }
  }
  if (seg.size() == 3 && seg[1] == "versions") {
    // A found version with a method other than GET or PATCH falls through to the same 404 as an
    // unknown id.
    for (AccountVersion& v : doc.versions) {
      if (v.id != seg[2]) continue;
      if (m == "GET") return Reply{200, version_json(v, true)};
      if (m == "PATCH") {
        rename(v, body);
        return Reply{200, version_json(v, false)};
      }
    }
    return not_found();
  }
  return error_reply(404, "NOT_FOUND", "No such route");
}

}  // namespace

std::optional<Reply> documents_route(FakeService::State& state, const RecordedRequest& req) {
  // Only kRoot itself or paths below it are taken, so /api/docs-hub/documentsX goes on to other
  // routes.
  if (req.path != kRoot && !req.path.starts_with(std::string(kRoot) + "/")) return std::nullopt;
  const User* user = state.bearer(req);
  // Authentication comes first, so without a valid bearer every path here answers 401.
  if (!user) return error_reply(401, "UNAUTHORIZED", "Not signed in");
  // An unparsable body becomes null, which each handler's is_object checks treat as missing.
  const Json body = parse_json(req.body).value_or(nullptr);
  std::vector<std::string> seg = segments_after_root(req.path);
  if (seg.empty()) {
    if (req.method == "GET") return list(state, *user, req);
    if (req.method == "POST") {
      const std::string now = now_timestamp();
      AccountDocument doc;
      doc.id = state.next("doc_");
      doc.owner = user->id;
      doc.title = title_from(body, "Untitled document");
      doc.created_at = doc.updated_at = doc.last_edited_at = now;
      doc.last_opened_at = now;
      state.documents[doc.id] = doc;
      return Reply{201, document_json(doc, *user)};
    }
    return error_reply(405, "METHOD_NOT_ALLOWED", "Method not allowed");
  }
  auto found = state.documents.find(seg[0]);
  // Another account's document answers the same 404 as a missing one.
  if (found == state.documents.end() || found->second.owner != user->id) return not_found();
  if (seg.size() >= 2 && seg[1] == "comments") {
    return comments_route(state, *user, found->second, req.method, {seg.begin() + 2, seg.end()},
                          body);
  }
  return document_action(state, *user, req, found->second, seg, body);
}

}  // namespace qv::fake
