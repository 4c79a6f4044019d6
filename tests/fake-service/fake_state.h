// The fake account service's data (accounts, tokens, documents) and its routes, apart from the
// server around them. Called with the service's lock held.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fake_service.h"
#include "util/json.h"

namespace qv::fake {

struct Reply {
  int status = 200;
  std::optional<Json> body;  // none: an empty body
};

struct LoggedUpdate {
  long long seq;
  std::string client_id;
  std::string data;  // base64, as sent
};

struct AccountVersion {
  std::string id;
  std::optional<std::string> name;
  bool is_auto = false;
  Json content;
  std::string plain_text;
  long long word_count = 0;
  std::string created_at;
};

// A comment, or a reply (whose `parent_id` names its thread), as the fake keeps it.
struct AccountComment {
  std::string id;
  std::string parent_id;  // empty for a thread
  std::string author_id;
  std::string content;
  std::optional<std::string> quote;
  Json anchor;  // null when none
  std::string created_at, updated_at;
  std::optional<std::string> resolved_at;
  std::string resolved_by;  // a user id, empty when not resolved
  bool deleted = false;
};

struct AccountDocument {
  std::string id;
  std::string owner;
  std::string title;
  bool starred = false;
  std::string created_at, updated_at, last_edited_at;
  std::optional<std::string> last_opened_at, trashed_at;
  Json content;  // null until the first snapshot
  std::string plain_text;
  long long word_count = 0;
  std::vector<LoggedUpdate> log;
  std::vector<AccountVersion> versions;  // oldest first
  std::vector<AccountComment> comments;  // threads and replies, oldest first
};

// Who a document is shared with and how it is published; created on first use.
struct DocumentSharing {
  std::vector<std::pair<std::string, std::string>> members;  // user id, role; in invite order
  std::string link_access = "restricted", link_role = "viewer";
  std::optional<std::string> published_id;
  bool hide_badge = false;
  std::optional<std::string> password;
  Json plan;     // the owner's plan as the page reads it
  Json blocked;  // null, or {"reason": …}
};

struct FakeService::State {
  std::map<std::string, User> users;                  // id → user
  std::map<std::string, std::string> refresh_tokens;  // token → user id
  std::map<std::string, std::string> access_tokens;   // token → user id
  std::map<std::string, AccountDocument> documents;   // id → document
  std::map<std::string, DocumentSharing> sharing;     // document id → its sharing
  bool rotate_refresh_tokens = true;
  long long next_number = 1;

  std::string next(const std::string& prefix) { return prefix + std::to_string(next_number++); }
  // The user whose access token the request carries.
  const User* bearer(const RecordedRequest& req) const;
  Json user_json(const User& user) const;
};

Reply error_reply(int status, const std::string& code, const std::string& message);

// The sign-in, refresh, sign-out, "me" and limits routes; none when the request is not theirs.
std::optional<Reply> auth_route(FakeService::State& state, const RecordedRequest& req);
// The routes under /api/docs-hub/documents; none when the request is not theirs.
std::optional<Reply> documents_route(FakeService::State& state, const RecordedRequest& req);
// The routes under documents/{id}/comments of a document the user may open; `below` holds the
// path segments after "comments".
Reply comments_route(FakeService::State& state, const User& user, AccountDocument& doc,
                     const std::string& method, const std::vector<std::string>& below,
                     const Json& body);
// A document's shares, link, publish and publish-settings routes; none when not theirs.
std::optional<Reply> sharing_route(FakeService::State& state, const RecordedRequest& req);
// PATCH "/__fake/sharing/{id}" {"plan": …, "blocked": …}: the owner's plan and a policy block
// of a document (fake_sharing.cpp); none when not this route. Called without the lock.
std::optional<Reply> sharing_control_route(FakeService& service, const RecordedRequest& req);
// The test's own routes under "/__fake/" (fake_control.cpp); none when the path is not one.
// Called without the service's lock: it uses the service's public methods.
std::optional<Reply> control_route(FakeService& service, const RecordedRequest& req);

// The assistant's answer to one turn (fake_assistant.cpp): the event stream's pieces, and whether
// the stream then stays open until the client goes.
struct AssistantTurn {
  std::vector<Piece> pieces;
  bool stay_open = false;
};
AssistantTurn assistant_turn(const RecordedRequest& req);

}  // namespace qv::fake
