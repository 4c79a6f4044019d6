// A document's sharing and publishing, as the account service keeps them: every change answers
// the whole sharing state, and refusals carry the codes the page maps to messages.
#include <regex>

#include "fake_state.h"

namespace qv::fake {

namespace {

// The trailing slash makes the document id the first segment after the split.
constexpr std::string_view kDocuments = "/api/docs-hub/documents/";
constexpr std::string_view kControl = "/__fake/sharing/";

// Every plan feature is on and ten collaborators are allowed; a control PATCH can replace this.
Json default_plan() {
  return {{"customSlug", true},
          {"maxCollaborators", 10},
          {"passwordPublish", true},
          {"removeBadge", true},
          {"tier", "pro"}};
}

// "owner" is not a role here; the link route accepts it separately.
bool is_role(const Json& value) {
  return value.is_string() && (value == "editor" || value == "commenter" || value == "viewer");
}

// A missing feature counts as not in the plan.
bool plan_has(const DocumentSharing& sharing, const char* feature) {
  return sharing.plan.value(feature, false) == true;
}

// "documents/{id}/rest…" → {id, rest…}; empty when the path is not under the documents root.
std::vector<std::string> split_after(std::string_view path, std::string_view root) {
  std::vector<std::string> out;
  if (!path.starts_with(root)) return out;
  path.remove_prefix(root.size());
  while (!path.empty()) {
    std::size_t end = path.find('/');
    out.emplace_back(path.substr(0, end));
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return out;
}

// Sharing state is created on first use, with the default plan and not blocked; an existing entry
// is returned unchanged.
DocumentSharing& sharing_of(FakeService::State& state, const std::string& id) {
  auto [it, created] = state.sharing.try_emplace(id);
  if (created) {
    it->second.plan = default_plan();
    it->second.blocked = nullptr;
  }
  return it->second;
}

Json person_json(const User& user) {
  return {{"email", user.email}, {"id", user.id}, {"name", user.name}, {"profileImage", nullptr}};
}

// The empty string means "not a member", and callers treat it as having no access.
std::string member_role(const DocumentSharing& sharing, const std::string& user_id) {
  for (const auto& [id, role] : sharing.members) {
    if (id == user_id) return role;
  }
  return "";
}

// Members whose user no longer exists are left out. An owner who is not a known user is shown by
// id only. canManage follows the same rule that change() enforces.
Json sharing_json(const FakeService::State& state, const AccountDocument& doc,
                  const DocumentSharing& sharing, const User& me) {
  Json members = Json::array();
  for (const auto& [id, role] : sharing.members) {
    auto user = state.users.find(id);
    if (user == state.users.end()) continue;
    Json member = person_json(user->second);
    member["role"] = role;
    members.push_back(member);
  }
  auto owner = state.users.find(doc.owner);
  const bool manages = doc.owner == me.id || member_role(sharing, me.id) == "editor";
  return {
      {"blocked", sharing.blocked},
      {"canManage", manages},
      {"linkAccess", sharing.link_access},
      {"linkRole", sharing.link_role},
      {"members", members},
      {"owner", owner == state.users.end() ? Json{{"id", doc.owner}} : person_json(owner->second)},
      {"ownerPlan", sharing.plan},
      {"publishSettings",
       {{"hasPassword", sharing.password.has_value()}, {"hideBadge", sharing.hide_badge}}},
      {"publishedId", sharing.published_id ? Json(*sharing.published_id) : Json(nullptr)}};
}

// A published address the service makes up: mixed case, so it never looks like a custom one.
std::string random_address(FakeService::State& state) { return state.next("Pub") + "xQ"; }

// Returns none on success, so the caller answers with the whole sharing state. The loop keeps the
// last user with the email, in the map's order. An existing member only gets the new role, with no
// limit check. The limit counts members only: with maxCollaborators 10, the eleventh invite is
// refused, and a plan without the key allows no new member at all.
std::optional<Reply> invite(FakeService::State& state, const AccountDocument& doc,
                            DocumentSharing& sharing, const Json& body) {
  if (!body.is_object() || !body.contains("email") || !body["email"].is_string() ||
      !is_role(body.value("role", Json()))) {
    return error_reply(400, "VALIDATION_ERROR", "email and role are required");
  }
  const std::string email = body["email"];
  const User* invited = nullptr;
  for (const auto& [id, user] : state.users) {
    if (user.email == email) invited = &user;
  }
  if (!invited) return error_reply(404, "USER_NOT_FOUND", "No account with this email");
  if (invited->id == doc.owner) {
    return error_reply(400, "CANNOT_SHARE_WITH_OWNER", "The owner already has access");
  }
  for (auto& [id, role] : sharing.members) {
    if (id == invited->id) {
      role = body["role"];
      return std::nullopt;
    }
  }
  if (static_cast<long long>(sharing.members.size()) >=
      sharing.plan.value("maxCollaborators", 0LL)) {
    return error_reply(403, "LIMIT_REACHED", "The owner's plan allows no more people");
  }
  sharing.members.emplace_back(invited->id, body["role"]);
  return std::nullopt;
}

// An unpublished document is refused before its body is checked, and the body must hold exactly
// one key.
std::optional<Reply> publish_settings(FakeService::State& state, DocumentSharing& sharing,
                                      const Json& body) {
  if (!sharing.published_id) return error_reply(400, "NOT_PUBLISHED", "Publish it first");
  if (!body.is_object() || body.size() != 1) {
    return error_reply(400, "VALIDATION_ERROR", "Send exactly one setting");
  }
  if (body.contains("slug")) {
    const Json& slug = body["slug"];
    if (slug.is_null()) {
      // A null slug drops the custom address for a fresh random one; this needs no plan feature.
      sharing.published_id = random_address(state);
      return std::nullopt;
    }
    if (!plan_has(sharing, "customSlug")) return error_reply(403, "PLAN_REQUIRED", "Pro only");
    // "my-doc" passes; "ab" is too short and "My-Doc" has upper case, so mixed-case random
    // addresses never match this pattern.
    static const std::regex kSlug("[a-z0-9-]{3,32}");
    if (!slug.is_string() || !std::regex_match(slug.get<std::string>(), kSlug)) {
      return error_reply(400, "INVALID_SLUG", "Not an address");
    }
    // A slug already used by any other document is refused; setting the document's own current
    // slug again succeeds.
    for (const auto& [id, other] : state.sharing) {
      if (&other != &sharing && other.published_id == slug.get<std::string>()) {
        return error_reply(409, "SLUG_TAKEN", "That address is taken");
      }
    }
    sharing.published_id = slug.get<std::string>();
    return std::nullopt;
  }
  if (body.contains("hideBadge")) {
    if (!body["hideBadge"].is_boolean()) {
      return error_reply(400, "VALIDATION_ERROR", "hideBadge must be a boolean");
    }
    if (body["hideBadge"] == true && !plan_has(sharing, "removeBadge")) {
      return error_reply(403, "PLAN_REQUIRED", "Pro only");
    }
    sharing.hide_badge = body["hideBadge"];
    return std::nullopt;
  }
  if (body.contains("password")) {
    const Json& password = body["password"];
    if (password.is_null()) {
      // Removing a password needs no plan feature.
      sharing.password.reset();
      return std::nullopt;
    }
    if (!plan_has(sharing, "passwordPublish")) return error_reply(403, "PLAN_REQUIRED", "Pro only");
    if (!password.is_string() || password.get<std::string>().size() < 4 ||
        password.get<std::string>().size() > 128) {
      return error_reply(400, "VALIDATION_ERROR", "4 to 128 characters");
    }
    sharing.password = password.get<std::string>();
    return std::nullopt;
  }
  return error_reply(400, "VALIDATION_ERROR", "Unknown setting");
}

// One change to the sharing; none when it was made.
std::optional<Reply> change(FakeService::State& state, const AccountDocument& doc,
                            DocumentSharing& sharing, const User& me, const RecordedRequest& req,
                            const std::vector<std::string>& seg, const Json& body) {
  // The owner and members with the "editor" role manage the sharing.
  const bool manages = doc.owner == me.id || member_role(sharing, me.id) == "editor";
  const std::string& m = req.method;
  const std::string& what = seg[1];
  // Anyone may leave; everything else is for those who manage.
  if (what == "shares" && seg.size() == 3 && m == "DELETE" && seg[2] == me.id) {
    std::erase_if(sharing.members, [&](const auto& member) { return member.first == me.id; });
    return std::nullopt;
  }
  if (!manages) return error_reply(403, "FORBIDDEN", "You can't change sharing");
  // A POST to "shares" invites a person by email.
  if (what == "shares" && seg.size() == 2 && m == "POST") return invite(state, doc, sharing, body);
  // seg[2] is the member's user id.
  if (what == "shares" && seg.size() == 3 && (m == "PATCH" || m == "DELETE")) {
    auto member = std::find_if(sharing.members.begin(), sharing.members.end(),
                               [&](const auto& entry) { return entry.first == seg[2]; });
    if (member == sharing.members.end()) return error_reply(404, "NOT_FOUND", "No such member");
    if (m == "DELETE") {
      sharing.members.erase(member);
      return std::nullopt;
    }
    if (!body.is_object() || !is_role(body.value("role", Json()))) {
      return error_reply(400, "VALIDATION_ERROR", "role must be a role");
    }
    member->second = body["role"];
    return std::nullopt;
  }
  if (what == "link" && seg.size() == 2 && m == "PATCH") {
    const Json access = body.is_object() ? body.value("linkAccess", Json()) : Json();
    const Json role = body.is_object() ? body.value("linkRole", Json()) : Json();
    // linkRole "owner" is accepted here and stored as "editor".
    if ((access != "restricted" && access != "link") || !(is_role(role) || role == "owner")) {
      return error_reply(400, "VALIDATION_ERROR", "linkAccess and linkRole are required");
    }
    // A blocked document may still go back to "restricted"; only turning the link on is refused.
    if (access == "link" && !sharing.blocked.is_null()) {
      return error_reply(403, "DOCUMENT_BLOCKED", "Link sharing is blocked");
    }
    sharing.link_access = access;
    sharing.link_role = role == "owner" ? "editor" : role.get<std::string>();
    return std::nullopt;
  }
  if (what == "publish" && seg.size() == 2 && m == "POST") {
    if (!body.is_object() || !body.value("published", Json()).is_boolean()) {
      return error_reply(400, "VALIDATION_ERROR", "published must be a boolean");
    }
    // Unpublishing works even when the document is blocked, and publishing again keeps an existing
    // address.
    if (body["published"] == false) {
      sharing.published_id.reset();
    } else if (!sharing.blocked.is_null()) {
      return error_reply(403, "DOCUMENT_BLOCKED", "Publishing is blocked");
    } else if (!sharing.published_id) {
      sharing.published_id = random_address(state);
    }
    return std::nullopt;
  }
  if (what == "publish-settings" && seg.size() == 2 && m == "PATCH") {
    return publish_settings(state, sharing, body);
  }
  return error_reply(404, "NOT_FOUND", "No such route");
}

}  // namespace

// Only "plan" and "blocked" are applied; other keys are ignored. A body that does not parse
// becomes null and is refused with 400. Success answers 204 with no body.
std::optional<Reply> sharing_control_route(FakeService& service, const RecordedRequest& req) {
  std::vector<std::string> seg = split_after(req.path, kControl);
  if (seg.empty()) return std::nullopt;
  const Json body = parse_json(req.body).value_or(nullptr);
  if (seg.size() != 1 || req.method != "PATCH" || !body.is_object()) {
    return error_reply(400, "BAD_CONTROL", "PATCH /__fake/sharing/{id} with an object");
  }
  Reply reply{204, std::nullopt};
  service.with_state([&](FakeService::State& state) {
    if (!state.documents.count(seg[0])) {
      reply = error_reply(404, "NOT_FOUND", "No such document");
      return;
    }
    DocumentSharing& sharing = sharing_of(state, seg[0]);
    if (body.contains("plan")) sharing.plan = body["plan"];
    if (body.contains("blocked")) sharing.blocked = body["blocked"];
  });
  return reply;
}

// Returns none for paths outside the four sharing resources, so documents_route gets the request
// next.
std::optional<Reply> sharing_route(FakeService::State& state, const RecordedRequest& req) {
  std::vector<std::string> seg = split_after(req.path, kDocuments);
  static const std::vector<std::string> kResources = {"shares", "link", "publish",
                                                      "publish-settings"};
  if (seg.size() < 2 ||
      std::find(kResources.begin(), kResources.end(), seg[1]) == kResources.end()) {
    return std::nullopt;
  }
  const User* me = state.bearer(req);
  if (!me) return error_reply(401, "UNAUTHORIZED", "Not signed in");
  auto doc = state.documents.find(seg[0]);
  if (doc == state.documents.end()) {
    return error_reply(404, "DOCUMENT_NOT_FOUND", "Document not found");
  }
  DocumentSharing& sharing = sharing_of(state, doc->first);
  // Someone who is neither owner nor member gets the same 404 as for a missing document.
  if (doc->second.owner != me->id && member_role(sharing, me->id).empty()) {
    return error_reply(404, "DOCUMENT_NOT_FOUND", "Document not found");
  }
  // GET on "shares" is the only read. Any other request goes through change(); for example, GET on
  // "link" answers 403 to non-managers and 404 to managers.
  if (!(seg[1] == "shares" && seg.size() == 2 && req.method == "GET")) {
    const Json body = parse_json(req.body).value_or(nullptr);
    if (std::optional<Reply> refused = change(state, doc->second, sharing, *me, req, seg, body)) {
      return refused;
    }
  }
  // Every successful change answers with the whole, updated sharing state.
  return Reply{200, sharing_json(state, doc->second, sharing, *me)};
}

}  // namespace qv::fake
