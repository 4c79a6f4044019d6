// The fake's control routes under "/__fake/": how an end-to-end test, which talks to the fake as
// a separate program, scripts answers, adds users and reads what was asked. They are never
// recorded in the request log, so a test's own steering does not show up among the program's
// requests.
#include <string>

#include "fake_state.h"

namespace qv::fake {

namespace {

// Header names become object keys, so when a name occurs more than once the later value wins. The
// body is passed on as the raw text received.
Json request_json(const RecordedRequest& r) {
  Json headers = Json::object();
  for (const auto& [name, value] : r.headers) headers[name] = value;
  return Json{{"method", r.method},
              {"target", r.target},
              {"path", r.path},
              {"headers", headers},
              {"body", r.body}};
}

// The fallback is used when the member is missing or not an integer, so a value like 1.5 reads as
// the fallback.
long long int_member(const Json& body, const char* name, long long fallback) {
  auto it = body.find(name);
  return it != body.end() && it->is_number_integer() ? it->get<long long>() : fallback;
}

// True only for a literal JSON true; a missing member, the string "true" or the number 1 all read
// as false.
bool bool_member(const Json& body, const char* name) {
  auto it = body.find(name);
  return it != body.end() && it->is_boolean() && it->get<bool>();
}

// An empty string and a missing member read the same, which is how callers test for required
// strings.
std::string string_member(const Json& body, const char* name, std::string fallback = "") {
  auto it = body.find(name);
  return it != body.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// {method, path, status?, body?, contentType?, delayMs?, times?, pieces?: [{bytes, pauseMs}],
//  stayOpen?, resetAfter?, resetBefore?, endless?, cutBody?, replace?}; a segment "*" of the path
//  matches any one; `replace` takes the route's earlier scripts away in the same step.
std::optional<Script> script_of(const Json& body) {
  // A script must name both a method and a path; without them nothing is scripted and
  // control_route answers 400.
  if (!body.is_object() || string_member(body, "method").empty() ||
      string_member(body, "path").empty()) {
    return std::nullopt;
  }
  Script s;
  if (auto it = body.find("status"); it != body.end() && it->is_number_integer()) {
    s.status = it->get<int>();
  }
  s.body = string_member(body, "body");
  // Without a contentType, the Script's own default stays.
  s.content_type = string_member(body, "contentType", s.content_type);
  // delayMs defaults to 0 and times to -1 when absent or not integers.
  s.delay = std::chrono::milliseconds(int_member(body, "delayMs", 0));
  s.times = static_cast<int>(int_member(body, "times", -1));
  if (auto it = body.find("pieces"); it != body.end() && it->is_array()) {
    for (const Json& p : *it) {
      // One non-object piece refuses the whole script, and a piece without bytes sends nothing of
      // its own. A script with pieces but no status answers 200.
      if (!p.is_object()) return std::nullopt;
      s.pieces.push_back(
          {string_member(p, "bytes"), std::chrono::milliseconds(int_member(p, "pauseMs", 0))});
    }
    if (!s.status) s.status = 200;
  }
  s.stay_open = bool_member(body, "stayOpen");
  s.reset_after = bool_member(body, "resetAfter");
  s.endless = bool_member(body, "endless");
  s.cut_body = bool_member(body, "cutBody");
  // resetBefore sets the status to 0 whatever status was given.
  if (bool_member(body, "resetBefore")) {
    s.status = 0;
    s.reset_before = true;
  }
  // stayOpen and resetAfter likewise give a missing status the value 200.
  if ((s.stay_open || s.reset_after) && !s.status) s.status = 200;
  return s;
}

Reply bad(const std::string& message) { return error_reply(400, "BAD_CONTROL", message); }

}  // namespace

// Answers nullopt for any path outside /__fake/, so the caller can go on to the other routes. The
// route key joins the method and the rest of the path: POST /__fake/script gives "POST script". An
// empty or unparsable body reads as an empty object, so the member helpers return their fallbacks.
std::optional<Reply> control_route(FakeService& service, const RecordedRequest& req) {
  constexpr std::string_view prefix = "/__fake/";
  if (!req.path.starts_with(prefix)) return std::nullopt;
  const std::string route = req.method + " " + req.path.substr(prefix.size());
  const Json body = parse_json(req.body).value_or(Json::object());

  if (route == "POST script") {
    std::optional<Script> s = script_of(body);
    if (!s) return bad("a script needs a method, a path and well-formed pieces");
    // script_of does not keep the method and path, so they are read from the body again.
    std::string method = string_member(body, "method");
    std::string path = string_member(body, "path");
    // With replace, the earlier scripts of this method and path are dropped in the same call.
    if (bool_member(body, "replace")) {
      service.replace_script(method, path, std::move(*s));
    } else {
      service.script(method, path, std::move(*s));
    }
    return Reply{204, std::nullopt};
  }
  if (route == "POST clear-scripts") {
    service.clear_scripts();
    return Reply{204, std::nullopt};
  }
  if (route == "GET requests") {
    Json list = Json::array();
    for (const RecordedRequest& r : service.requests()) list.push_back(request_json(r));
    return Reply{200, list};
  }
  if (route == "POST clear-requests") {
    service.clear_requests();
    return Reply{204, std::nullopt};
  }
  if (route == "POST users") {
    const std::string email = string_member(body, "email");
    // Only the email is required; a missing password or name is passed on as an empty string.
    if (email.empty()) return bad("a user needs an email");
    User user =
        service.add_user(email, string_member(body, "password"), string_member(body, "name"));
    return Reply{200, Json{{"id", user.id}, {"email", user.email}, {"name", user.name}}};
  }
  if (route == "POST revoke-access-tokens") {
    service.revoke_access_tokens();
    return Reply{204, std::nullopt};
  }
  if (route == "GET streams") {
    return Reply{200, Json{{"open", service.open_streams()},
                           {"closedByClient", service.closed_by_client()}}};
  }
  if (route == "POST release-streams") {
    service.release_streams();
    return Reply{204, std::nullopt};
  }
  return error_reply(404, "NOT_FOUND", "No such control route");
}

}  // namespace qv::fake
