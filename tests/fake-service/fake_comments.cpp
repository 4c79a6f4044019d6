// The comment routes of an account document: threads anchored to text, replies, resolve and
// reopen, edit (one's own) and delete (one's own, or any on one's document). Deleted comments
// stay in the list, marked, as the service keeps them.
#include "fake_state.h"
#include "util/text.h"
#include "util/timestamp.h"

namespace qv::fake {

namespace {

// content_of refuses, rather than shortens, a trimmed content longer than kContentMax as cut_chars
// counts it. create applies kQuoteMax the same way to an untrimmed quote.
constexpr std::size_t kContentMax = 5000;
constexpr std::size_t kQuoteMax = 1000;

// Answers JSON null for a user id not in state.users, so an author or resolver with no user record
// shows as null. profileImage is always null.
Json person(const FakeService::State& state, const std::string& user_id) {
  auto found = state.users.find(user_id);
  if (found == state.users.end()) return nullptr;
  return {{"email", found->second.email},
          {"id", found->second.id},
          {"name", found->second.name},
          {"profileImage", nullptr}};
}

// An absent value becomes an explicit null, so threads always carry the quote and resolvedAt keys.
Json optional_text(const std::optional<std::string>& text) {
  return text ? Json(*text) : Json(nullptr);
}

// A deleted comment keeps its id, author and times but answers empty content. isMine depends on
// the viewer, so the same comment reads differently for each user.
Json entry_json(const FakeService::State& state, const User& viewer, const AccountComment& c) {
  return {{"author", person(state, c.author_id)},
          {"content", c.deleted ? "" : c.content},
          {"createdAt", c.created_at},
          {"id", c.id},
          {"isDeleted", c.deleted},
          {"isMine", c.author_id == viewer.id},
          {"updatedAt", c.updated_at}};
}

// Threads are the comments with no parent_id, in stored order. For each thread a second pass over
// all comments collects its replies, also in stored order. Deleted entries are still included,
// flagged by isDeleted.
Json list_json(const FakeService::State& state, const User& viewer, const AccountDocument& doc) {
  Json threads = Json::array();
  for (const AccountComment& thread : doc.comments) {
    if (!thread.parent_id.empty()) continue;
    Json out = entry_json(state, viewer, thread);
    out["anchor"] = thread.anchor;
    out["quote"] = optional_text(thread.quote);
    out["resolvedAt"] = optional_text(thread.resolved_at);
    out["resolvedBy"] =
        thread.resolved_by.empty() ? Json(nullptr) : person(state, thread.resolved_by);
    Json replies = Json::array();
    for (const AccountComment& reply : doc.comments) {
      if (reply.parent_id == thread.id) replies.push_back(entry_json(state, viewer, reply));
    }
    out["replies"] = replies;
    threads.push_back(out);
  }
  return Json{{"comments", threads}};
}

AccountComment* find(AccountDocument& doc, const std::string& id) {
  for (AccountComment& c : doc.comments) {
    if (c.id == id) return &c;
  }
  return nullptr;
}

// Missing, deleted and wrong-kind comments all get this same 404, so a caller cannot tell them
// apart.
Reply comment_not_found() { return error_reply(404, "COMMENT_NOT_FOUND", "Comment not found"); }

// The trimmed content of a body, or none when it is missing, blank or too long.
std::optional<std::string> content_of(const Json& body) {
  if (!body.is_object() || !body.contains("content") || !body["content"].is_string()) {
    return std::nullopt;
  }
  // Trimming comes before the length test, so surrounding white space is neither counted nor
  // stored. If cutting to kContentMax shortens the string, it was too long: 5001 characters are
  // cut to 5000, the sizes differ, and the body is refused.
  std::string content(trim_white_space(body["content"].get<std::string>()));
  if (content.empty() || cut_chars(content, kContentMax).size() != content.size()) {
    return std::nullopt;
  }
  return content;
}

// An anchor is two relative positions in the JSON form Yjs gives them.
bool valid_anchor(const Json& anchor) {
  // Only the presence of from and to as objects is checked; their inner fields are stored as sent.
  return anchor.is_object() && anchor.contains("from") && anchor["from"].is_object() &&
         anchor.contains("to") && anchor["to"].is_object();
}

Reply create(FakeService::State& state, const User& user, AccountDocument& doc, const Json& body) {
  std::optional<std::string> content = content_of(body);
  if (!content) return error_reply(400, "VALIDATION_ERROR", "content is required");
  const std::string now = now_timestamp();
  AccountComment c;
  c.id = state.next("cmt_");
  c.author_id = user.id;
  c.content = *content;
  c.created_at = c.updated_at = now;
  // A reply's parent must exist, have no parent of its own and not be deleted, so threads are one
  // level deep. A non-string parentId also answers 404. Quote and anchor are read only in the else
  // branch, so a reply ignores them.
  if (body.contains("parentId")) {
    const Json& parent_id = body["parentId"];
    AccountComment* parent = parent_id.is_string() ? find(doc, parent_id) : nullptr;
    if (!parent || !parent->parent_id.empty() || parent->deleted) return comment_not_found();
    c.parent_id = parent->id;
  } else {
    // Unlike content, the quote is neither trimmed nor required to be non-empty. A 1001-character
    // quote fails the cut test and answers 400.
    if (body.contains("quote")) {
      const Json& quote = body["quote"];
      if (!quote.is_string() || cut_chars(quote.get<std::string>(), kQuoteMax).size() !=
                                    quote.get<std::string>().size()) {
        return error_reply(400, "VALIDATION_ERROR",
                           "quote must be text of at most 1000 characters");
      }
      c.quote = quote.get<std::string>();
    }
    if (body.contains("anchor")) {
      if (!valid_anchor(body["anchor"])) {
        return error_reply(400, "VALIDATION_ERROR", "anchor must hold from and to");
      }
      c.anchor = body["anchor"];
    }
  }
  // The answer uses the creator as viewer, so isMine is true.
  doc.comments.push_back(c);
  return Reply{201, entry_json(state, user, c)};
}

}  // namespace

// below holds the path segments after comments: none for the collection, [id] for one comment, or
// [id, resolve]. The id is looked up before the route shape or method is checked. As a result, an
// unknown or deleted id answers 404 on every sub-route, and a deleted comment can no longer be
// resolved, edited or deleted.
Reply comments_route(FakeService::State& state, const User& user, AccountDocument& doc,
                     const std::string& method, const std::vector<std::string>& below,
                     const Json& body) {
  if (below.empty()) {
    if (method == "GET") return Reply{200, list_json(state, user, doc)};
    if (method == "POST") return create(state, user, doc, body);
    return error_reply(405, "METHOD_NOT_ALLOWED", "Method not allowed");
  }
  AccountComment* c = find(doc, below[0]);
  if (!c || c->deleted) return comment_not_found();
  if (below.size() == 2 && below[1] == "resolve" && method == "POST") {
    // Only threads can be resolved; a reply id answers the same 404 as a missing comment.
    if (!c->parent_id.empty()) return comment_not_found();
    if (!body.is_object() || !body.contains("resolved") || !body["resolved"].is_boolean()) {
      return error_reply(400, "VALIDATION_ERROR", "resolved must be a boolean");
    }
    // Resolving again overwrites the time and resolver. Unresolving clears both, which list_json
    // then answers as null.
    if (body["resolved"].get<bool>()) {
      c->resolved_at = now_timestamp();
      c->resolved_by = user.id;
    } else {
      c->resolved_at.reset();
      c->resolved_by.clear();
    }
    return Reply{200, entry_json(state, user, *c)};
  }
  // Any other depth, or resolve with a method other than POST, lands here.
  if (below.size() != 1) return error_reply(404, "NOT_FOUND", "No such route");
  if (method == "PATCH") {
    // Only the author may edit. This is checked before the body, so a non-author gets 403 even for
    // blank content.
    if (c->author_id != user.id) return error_reply(403, "FORBIDDEN", "Not your comment");
    std::optional<std::string> content = content_of(body);
    if (!content) return error_reply(400, "VALIDATION_ERROR", "content is required");
    c->content = *content;
    c->updated_at = now_timestamp();
    return Reply{200, entry_json(state, user, *c)};
  }
  if (method == "DELETE") {
    // The author or the document's owner may delete. Replies of a deleted thread stay listed under
    // it, but create refuses new ones.
    if (c->author_id != user.id && doc.owner != user.id) {
      return error_reply(403, "FORBIDDEN", "Not your comment");
    }
    c->deleted = true;
    c->updated_at = now_timestamp();
    return Reply{204, std::nullopt};
  }
  return error_reply(405, "METHOD_NOT_ALLOWED", "Method not allowed");
}

}  // namespace qv::fake
