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

std::uint64_t current_session(CloudState& state) {
  MutexLock lock(state.session_mu);
  return state.session.generation;
}

bool session_lasts(CloudState& state, std::uint64_t session) {
  return current_session(state) == session;
}

std::optional<std::string> access_token_of(CloudState& state, std::uint64_t session) {
  MutexLock lock(state.session_mu);
  if (state.session.generation != session) return std::nullopt;
  return state.session.access_token;
}

std::optional<std::string> current_access_token(CloudState& state) {
  MutexLock lock(state.session_mu);
  return state.session.access_token;
}

void set_access_token(CloudState& state, std::optional<std::string> token) {
  MutexLock lock(state.session_mu);
  state.session.access_token = std::move(token);
}

void begin_session(CloudState& state, std::string token) {
  MutexLock lock(state.session_mu);
  ++state.session.generation;
  state.session.access_token = std::move(token);
}

namespace {

// The token the session holds when it makes an exchange needless: one is held and differs from
// `stale`. Called with `session_mu` held.
std::optional<std::string> usable_token(const Session& session,
                                        const std::optional<std::string>& stale) {
  const auto& present = session.access_token;
  if (present && (!stale || *present != *stale)) return present;
  return std::nullopt;
}

// The exchange of the stored refresh token, led by one caller for session `generation` while the
// gate is its.
RefreshOutcome exchange_refresh_token(CloudState& state, const std::optional<std::string>& stale,
                                      AbortSignal* signal, std::uint64_t generation) {
  {
    // A refresh that ended just before this one began may have left what it was asked for.
    MutexLock lock(state.session_mu);
    if (state.session.generation != generation) return {RefreshOutcome::Kind::signed_out, {}};
    if (auto present = usable_token(state.session, stale)) {
      return {RefreshOutcome::Kind::token, *present};
    }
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
    MutexLock lock(state.session_mu);
    if (state.session.generation != generation) return {RefreshOutcome::Kind::signed_out, {}};
    if (auto rotated = string_member(data, "refreshToken")) save_refresh_token(state, *rotated);
    // A success without a token is not the service's refusal: a network's own page (a hotel's
    // sign-in form answering 200), an empty object or a 204 say nothing about the session, which
    // stays as it was, stored token and all.
    if (!access) return {RefreshOutcome::Kind::error, "refresh answer without an access token"};
    state.session.access_token = access;
    return {RefreshOutcome::Kind::token, *access};
  }
  return {RefreshOutcome::Kind::error, "refresh failed (" + status_with_phrase(status) + ")"};
}

// Hands the lead's outcome to the gate's waiters however the lead ends.
class LeadOfGate {
 public:
  explicit LeadOfGate(RefreshGate& gate) : gate_(gate) {}
  ~LeadOfGate() { gate_.finish(outcome); }
  LeadOfGate(const LeadOfGate&) = delete;
  LeadOfGate& operator=(const LeadOfGate&) = delete;
  RefreshOutcome outcome{RefreshOutcome::Kind::error, "refresh failed"};

 private:
  RefreshGate& gate_;
};

}  // namespace

RefreshOutcome refresh_session(CloudState& state, const std::optional<std::string>& stale,
                               AbortSignal* signal, std::optional<std::uint64_t> session) {
  const std::uint64_t generation = session.value_or(current_session(state));
  // The exchange has its own time limit; a waiter allows it that and as much again before it
  // gives up, so that no call waits on without bound behind a refresh that does not end.
  const auto deadline = std::chrono::steady_clock::now() + 2 * state.timeouts.refresh;
  while (true) {
    {
      MutexLock lock(state.session_mu);
      if (state.session.generation != generation) return {RefreshOutcome::Kind::signed_out, {}};
      if (auto present = usable_token(state.session, stale)) {
        return {RefreshOutcome::Kind::token, *present};
      }
    }
    RefreshOutcome shared{RefreshOutcome::Kind::error, {}};
    switch (state.refresh_gate.enter(generation, signal, deadline, &shared)) {
      case RefreshGate::Entry::aborted:
        return {RefreshOutcome::Kind::error, "aborted"};
      case RefreshGate::Entry::timed_out:
        return {RefreshOutcome::Kind::error, "refresh timed out"};
      case RefreshGate::Entry::free:
        continue;  // that refresh was another session's
      case RefreshGate::Entry::shared:
        // A refresh that only found the token this caller holds as stale did not refresh it.
        if (shared.kind == RefreshOutcome::Kind::token && stale && shared.text == *stale) continue;
        if (!session_lasts(state, generation)) return {RefreshOutcome::Kind::signed_out, {}};
        return shared;
      case RefreshGate::Entry::lead: {
        LeadOfGate lead(state.refresh_gate);
        lead.outcome = exchange_refresh_token(state, stale, signal, generation);
        return lead.outcome;
      }
    }
  }
}

void end_session(CloudState& state) {
  MutexLock lock(state.session_mu);
  ++state.session.generation;
  delete_refresh_token(state);
  state.session.access_token.reset();
}

void end_session_if_current(CloudState& state, std::uint64_t session) {
  {
    MutexLock lock(state.session_mu);
    if (state.session.generation != session) return;
    ++state.session.generation;
    delete_refresh_token(state);
    state.session.access_token.reset();
  }
  set_cached_user(state, std::nullopt);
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
