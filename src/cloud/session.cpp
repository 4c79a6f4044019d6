#include "cloud/session.h"

#include "cloud/key_store.h"
#include "cloud/reason_phrase.h"
#include "cloud/requests.h"
#include "util/text.h"

namespace qv {

namespace {

std::optional<std::string> string_member(const Json& data, const char* name) {
  if (!data.is_object()) return std::nullopt;
  auto it = data.find(name);
  if (it == data.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::optional<std::string> current_access_token(CloudState& state) {
  MutexLock lock(state.session_mu);
  return state.session.access_token;
}

void set_access_token(CloudState& state, std::optional<std::string> token) {
  MutexLock lock(state.session_mu);
  state.session.access_token = std::move(token);
}

RefreshOutcome refresh_session(CloudState& state, const std::optional<std::string>& stale,
                               AbortSignal* signal) {
  RefreshGateHeld gate(state.refresh_gate, signal);
  if (!gate.held()) return {RefreshOutcome::Kind::error, "aborted"};
  std::uint64_t generation = 0;
  {
    MutexLock lock(state.session_mu);
    const auto& present = state.session.access_token;
    if (present && (!stale || *present != *stale)) {
      return {RefreshOutcome::Kind::token, *present};
    }
    generation = state.session.generation;
  }

  std::optional<std::string> refresh_token = load_refresh_token(state);
  if (!refresh_token) return {RefreshOutcome::Kind::signed_out, {}};

  Json body = Json::object();
  body["refreshToken"] = *refresh_token;
  auto exchange =
      HttpExchange::open(state.client,
                         service_request(state, "POST", "/auth/refresh", dump_json(body),
                                         std::nullopt, state.timeouts.refresh),
                         signal);
  if (!exchange.ok()) return {RefreshOutcome::Kind::error, exchange.error().message};

  const uint16_t status = (*exchange)->status();
  const bool refused = status == 401 || status == 403;
  Json data = nullptr;
  WholeBody text = (*exchange)->read_body(signal);
  if (text.kind == WholeBody::Kind::complete) {
    data = parse_json(to_valid_utf8(text.bytes)).value_or(nullptr);
  } else if (!refused) {
    // New tokens that never arrived whole are no answer: the stored token stays.
    return {RefreshOutcome::Kind::error, "refresh answer not received"};
  }

  // The result is written under `session`, and only when no sign-out came in during the
  // exchange: the sign-out has already removed what this refresh would remove, and what it would
  // write belongs to a session that no longer exists.
  if (refused) {
    {
      MutexLock lock(state.session_mu);
      if (state.session.generation != generation) return {RefreshOutcome::Kind::signed_out, {}};
      delete_refresh_token(state);
      state.session.access_token.reset();
    }
    set_cached_user(state, std::nullopt);
    return {RefreshOutcome::Kind::signed_out, {}};
  }
  if (status >= 200 && status <= 299) {
    std::optional<std::string> access = string_member(data, "accessToken");
    {
      MutexLock lock(state.session_mu);
      if (state.session.generation != generation) return {RefreshOutcome::Kind::signed_out, {}};
      if (auto rotated = string_member(data, "refreshToken")) save_refresh_token(state, *rotated);
      state.session.access_token = access;
    }
    if (!access) return {RefreshOutcome::Kind::signed_out, {}};
    return {RefreshOutcome::Kind::token, *access};
  }
  return {RefreshOutcome::Kind::error, "refresh failed (" + status_with_phrase(status) + ")"};
}

void end_session(CloudState& state) {
  MutexLock lock(state.session_mu);
  ++state.session.generation;
  delete_refresh_token(state);
  state.session.access_token.reset();
}

void set_cached_user(CloudState& state, std::optional<Json> user) {
  MutexLock lock(state.user_mu);
  state.user = std::move(user);
}

std::optional<Json> get_cached_user(CloudState& state) {
  MutexLock lock(state.user_mu);
  return state.user;
}

std::optional<std::string> cached_account_id(CloudState& state) {
  std::optional<Json> user = get_cached_user(state);
  if (!user) return std::nullopt;
  return string_member(*user, "id");
}

}  // namespace qv
