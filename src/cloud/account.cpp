/*
 * Signs the user in and out of the cloud service and restores the session at start. It keeps the
 * user in the cloud state and under "cached_user" in the store. Sign-in saves the refresh token,
 * begins the session and confirms it with fetch_me. Restore refreshes first and falls back to the
 * cached user when the network fails. Sign-out ends the local session before any notice to the
 * server, whose outcome is ignored.
 */
#include "cloud/account.h"

#include "cloud/key_store.h"
#include "cloud/requests.h"
#include "cloud/session.h"
#include "store/kv.h"

namespace qv {

namespace {

constexpr const char* kCachedUserKey = "cached_user";

const Json* member(const Json& data, const char* name) {
  if (!data.is_object()) return nullptr;
  auto it = data.find(name);
  return it == data.end() ? nullptr : &*it;
}

}  // namespace

ApiResponse sign_in(CloudState& state, std::string_view path, const Json& body) {
  auto response = send_request(state, "POST", path, body, std::nullopt);
  // Any failure to send is answered with status 0 and NETWORK_ERROR.
  if (!response.ok()) return error_response(0, "NETWORK_ERROR", "Network error");
  ApiResponse answer = read_response(**response);
  // A non-2xx answer goes back unchanged.
  if (answer.status < 200 || answer.status > 299) return answer;

  const Json* access = member(answer.data, "accessToken");
  if (!access || !access->is_string()) {
    return error_response(502, "SERVER_ERROR", "No session in response");
  }
  const Json* refresh = member(answer.data, "refreshToken");
  if (refresh && refresh->is_string()) save_refresh_token(state, refresh->get<std::string>());
  begin_session(state, access->get<std::string>());
  ApiResponse me = fetch_me(state);
  // The page reports this sign-in as failed: it must not come back signed in at the next start.
  if (me.status != 200) {
    end_session(state);
    set_cached_user(state, std::nullopt);
  }
  return me;
}

ApiResponse fetch_me(CloudState& state) {
  ApiResponse answer = authorized_request(state, "GET", "/api/docs-hub/me", std::nullopt);
  if (answer.status != 200) return answer;
  std::optional<Json> user;
  // A 200 answer without a "user" member clears the cached user and answers {"user": null}.
  if (const Json* found = member(answer.data, "user")) user = *found;
  set_cached_user(state, user);
  Json data = Json::object();
  data["user"] = user.value_or(nullptr);
  return ApiResponse{200, std::move(data)};
}

void remember_user(Store& store, const ApiResponse& answer) {
  if (answer.status != 200) return;
  const Json* user = member(answer.data, "user");
  if (!user) return;
  (void)kv_set(store, kCachedUserKey, dump_json(*user));  // a failed write only loses the cache
}

Result<std::optional<std::string>> sign_out_here(CloudState& state, Store& store) {
  std::optional<std::string> token = load_refresh_token(state);
  end_session(state);
  // A key store that would not let go of the token would sign the user in again at the next
  // start: that is a failed sign-out, and the user is told. The session stays ended meanwhile.
  if (token && load_refresh_token(state)) return Error{"SIGN_OUT_FAILED"};
  set_cached_user(state, std::nullopt);
  (void)kv_set(store, kCachedUserKey, "null");  // without a token, the row alone signs no one in
  return token;
}

void send_logout_notice(CloudState& state, const std::string& refresh_token) {
  Json body = Json::object();
  body["refreshToken"] = refresh_token;
  auto notice = HttpExchange::open(
      state.client, service_request(state, "POST", "/auth/logout", dump_json(body), std::nullopt,
                                    state.timeouts.logout));
  if (notice.ok()) (void)(*notice)->read_body();  // the outcome does not matter
}

Status sign_out(CloudState& state, Store& store) {
  QV_TRY_ASSIGN(std::optional<std::string> token, sign_out_here(state, store));
  // The server is told only after the local sign-out succeeded, and only when there was a token to
  // revoke.
  if (token) send_logout_notice(state, *token);
  return ok_status();
}

RestoreAnswer restore_session(CloudState& state, Store& store) {
  std::optional<Json> cached;
  if (std::optional<std::string> text = kv_get(store, kCachedUserKey)) cached = parse_json(*text);

  RefreshOutcome outcome = refresh_session(state, std::nullopt);
  switch (outcome.kind) {
    case RefreshOutcome::Kind::error:
      // The refresh failed without a definite sign-out: with a stored token and a cached user the
      // start is offline as that user; otherwise it is anonymous.
      if (!load_refresh_token(state) || !cached) return {"anonymous", std::nullopt};
      set_cached_user(state, cached);
      return {"offline", cached};
    case RefreshOutcome::Kind::signed_out:
      return {"anonymous", std::nullopt};
    case RefreshOutcome::Kind::token:
      break;
  }

  ApiResponse me = fetch_me(state);
  // Status 0 is a failed send, as in sign_in, so the cached user stands in; any other non-200
  // answer starts anonymous.
  if (me.status == 0) {
    set_cached_user(state, cached);
    return {"offline", cached};
  }
  if (me.status != 200) return {"anonymous", std::nullopt};
  std::optional<Json> user = get_cached_user(state);
  // get_cached_user holds what fetch_me just stored, so the store's row follows the server's user.
  if (user) (void)kv_set(store, kCachedUserKey, dump_json(*user));
  return {"authenticated", user};
}

std::string restore_answer_json(const RestoreAnswer& answer) {
  Record record;
  record["status"] = answer.status;
  // Writes status and user members; the user is null when the answer has none.
  record["user"] = answer.user ? Record(*answer.user) : Record(nullptr);
  return dump_json(record);
}

}  // namespace qv
