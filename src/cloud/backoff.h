// Requests that wait and try again while the service answers 429 (rate limited): up to 12
// attempts, waiting 20 s after the first 429 and doubling the wait up to 120 s.
//
// Thread rules: runs on the caller's worker thread and holds no lock while it waits.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "answer/api_response.h"
#include "cloud/cloud_state.h"
#include "runtime/runtime.h"
#include "util/json.h"

namespace qv {

// Sleeps for the given time; false when the sleep was cut short by an abort.
using BackoffSleep = std::function<bool(std::chrono::seconds)>;

// The sleep of a runtime task: ends early when `signal` is raised.
BackoffSleep abortable_sleep(AbortSignal& signal);

// authorized_request, repeated while it answers 429. `on_wait` receives each wait's seconds
// before the wait. After the twelfth 429 (and its wait) the answer is 429 "RATE_LIMITED". An
// aborted wait ends the loop at once with the 429 answer just received. `session` as for
// authorized_request.
ApiResponse request_with_backoff(CloudState& state, std::string_view method, std::string_view path,
                                 const std::optional<Json>& body,
                                 const std::function<void(int seconds)>& on_wait,
                                 const BackoffSleep& sleep,
                                 std::optional<std::uint64_t> session = std::nullopt);

}  // namespace qv
