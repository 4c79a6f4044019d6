/*
 * Repeats an authorized request while it answers 429, telling the caller each wait before sleeping
 * through it by a sleep function the caller supplies, so tests can record waits instead of
 * spending them.
 */
#include "cloud/backoff.h"

#include <algorithm>

#include "cloud/requests.h"

namespace qv {

namespace {

constexpr int kMaxAttempts = 12;
constexpr int kFirstDelaySeconds = 20;
constexpr int kMaxDelaySeconds = 120;

}  // namespace

// The lambda holds `signal` by reference, so the signal must outlive the returned function.
BackoffSleep abortable_sleep(AbortSignal& signal) {
  return [&signal](std::chrono::seconds delay) { return signal.sleep_for(delay); };
}

ApiResponse request_with_backoff(CloudState& state, std::string_view method, std::string_view path,
                                 const std::optional<Json>& body,
                                 const std::function<void(int seconds)>& on_wait,
                                 const BackoffSleep& sleep, std::optional<std::uint64_t> session) {
  int delay = kFirstDelaySeconds;
  for (int attempt = 1; attempt <= kMaxAttempts; ++attempt) {
    // Each attempt is a full new request with the same body and session.
    ApiResponse answer = authorized_request(state, method, path, body, session);
    if (answer.status != 429) return answer;
    on_wait(delay);
    // An aborted sleep returns the 429 just received, not the RATE_LIMITED answer.
    if (!sleep(std::chrono::seconds(delay))) return answer;
    // Waits run 20, 40, 80, then 120 for every later one.
    delay = std::min(2 * delay, kMaxDelaySeconds);
  }
  // Reached only after the twelfth 429 and its wait.
  return error_response(429, "RATE_LIMITED", "The server is busy. Try again later.");
}

}  // namespace qv
