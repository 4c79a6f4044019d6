/*
 * Sign-in routes of the fake service, all kept in the shared FakeService::State: users by id, and
 * access and refresh tokens each mapped to a user id. Login and register issue a fresh token pair
 * through session_reply, refresh trades a refresh token for a new access token, and logout drops a
 * refresh token. The two docs-hub "me" paths look the caller up through bearer. auth_route answers
 * nullopt for any request it does not handle.
 */
#include "fake_state.h"

namespace qv::fake {

namespace {

std::string text_member(const Json& body, const char* name) {
  // A missing member, a member of another type, or a body that is not an object all read as the
  // empty string.
  if (!body.is_object() || !body.contains(name) || !body[name].is_string()) return "";
  return body[name].get<std::string>();
}

// Text that does not parse becomes null, which text_member then reads as empty members.
Json parse_body(const RecordedRequest& req) { return parse_json(req.body).value_or(nullptr); }

Reply session_reply(FakeService::State& state, const User& user, int status) {
  Json body = Json::object();
  body["accessToken"] = state.next("at_");
  state.access_tokens[body["accessToken"]] = user.id;
  body["refreshToken"] = state.next("rt_");
  state.refresh_tokens[body["refreshToken"]] = user.id;
  body["user"] = state.user_json(user);
  return {status, body};
}

}  // namespace

Reply error_reply(int status, const std::string& code, const std::string& message) {
  Json body = Json::object();
  body["error"] = {{"code", code}, {"message", message}};
  return {status, body};
}

const User* FakeService::State::bearer(const RecordedRequest& req) const {
  const std::string header = req.header("authorization");
  // "Bearer " is 7 characters, so substr(7) is the token itself.
  if (!header.starts_with("Bearer ")) return nullptr;
  auto token = access_tokens.find(header.substr(7));
  if (token == access_tokens.end()) return nullptr;
  auto user = users.find(token->second);
  return user == users.end() ? nullptr : &user->second;
}

Json FakeService::State::user_json(const User& user) const {
  return {{"email", user.email}, {"id", user.id}, {"name", user.name}};
}

std::optional<Reply> auth_route(FakeService::State& state, const RecordedRequest& req) {
  const Json body = parse_body(req);
  if (req.method == "POST" && req.path == "/auth/login") {
    for (const auto& [id, user] : state.users) {
      if (user.email == text_member(body, "email") &&
          user.password == text_member(body, "password")) {
        return session_reply(state, user, 200);
      }
    }
    return error_reply(401, "INVALID_CREDENTIALS", "Wrong email or password");
  }
  if (req.method == "POST" && req.path == "/auth/register") {
    const std::string email = text_member(body, "email");
    if (email.empty() || text_member(body, "password").empty()) {
      return error_reply(400, "VALIDATION_ERROR", "email and password are required");
    }
    // Emails are compared exactly, so addresses that differ only in case are separate users.
    for (const auto& [id, user] : state.users) {
      if (user.email == email) return error_reply(409, "EMAIL_TAKEN", "Email already registered");
    }
    User user{state.next("usr_"), text_member(body, "name"), email, text_member(body, "password")};
    state.users[user.id] = user;
    return session_reply(state, user, 201);
  }
  if (req.method == "POST" && req.path == "/auth/refresh") {
    auto found = state.refresh_tokens.find(text_member(body, "refreshToken"));
    if (found == state.refresh_tokens.end()) {
      return error_reply(401, "UNAUTHORIZED", "Invalid refresh token");
    }
    // The user id is copied first because erasing found below invalidates the iterator.
    const std::string user_id = found->second;
    Json answer = Json::object();
    answer["accessToken"] = state.next("at_");
    state.access_tokens[answer["accessToken"]] = user_id;
    // Without rotation the answer carries no refreshToken, and the old one stays valid for later
    // refreshes.
    if (state.rotate_refresh_tokens) {
      state.refresh_tokens.erase(found);
      answer["refreshToken"] = state.next("rt_");
      state.refresh_tokens[answer["refreshToken"]] = user_id;
    }
    return Reply{200, answer};
  }
  if (req.method == "POST" && req.path == "/auth/logout") {
    // An unknown token erases nothing and still gets 204; access tokens issued earlier stay valid.
    state.refresh_tokens.erase(text_member(body, "refreshToken"));
    return Reply{204, std::nullopt};
  }
  if (req.path == "/api/docs-hub/me" || req.path == "/api/docs-hub/me/limits") {
    const User* user = state.bearer(req);
    // The token is checked before the method, so a non-GET request without a valid token gets 401,
    // not 405.
    if (!user) return error_reply(401, "UNAUTHORIZED", "Not signed in");
    if (req.method != "GET") return error_reply(405, "METHOD_NOT_ALLOWED", "Method not allowed");
    if (req.path == "/api/docs-hub/me") return Reply{200, Json{{"user", state.user_json(*user)}}};
    Json limits = {{"tier", "pro"},
                   {"maxVersions", 50},
                   {"maxCollaborators", 10},
                   {"customSlug", true},
                   {"removeBadge", true},
                   {"passwordPublish", true},
                   {"effectiveMaxVersions", 50},
                   {"versionGraceUntil", nullptr}};
    return Reply{200, limits};
  }
  return std::nullopt;
}

}  // namespace qv::fake
