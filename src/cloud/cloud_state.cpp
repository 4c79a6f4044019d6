/*
 * Implements the refresh gate: enter picks who leads a refresh and makes the others wait on a
 * condition variable until finish, which bumps the round, stores the outcome and wakes them; an
 * abort wakes them through the signal's wake. Also builds the shared cloud state.
 */
#include "cloud/cloud_state.h"

namespace qv {

RefreshGate::Entry RefreshGate::enter(std::uint64_t session, AbortSignal* signal,
                                      std::chrono::steady_clock::time_point deadline,
                                      RefreshOutcome* outcome) {
  // The wake is registered before the gate's lock is taken: an abort runs the wake on its own
  // thread, and the wake takes that lock.
  int wake_id = 0;
  if (signal) {
    // Taking and dropping mu_ before notifying means a waiter that tested stopped() under the lock
    // is already in wait_until when the notify arrives.
    wake_id = signal->add_wake([this] {
      { MutexLock lock(mu_); }
      cv_.notify_all();
    });
  }
  Entry entry = Entry::lead;
  {
    MutexLock lock(mu_);
    if (busy_) {
      // The round is noted so the waiter can tell that a refresh ended even if another has since
      // begun.
      const std::uint64_t round = round_;
      const auto stopped = [&] { return signal && signal->aborted(); };
      bool in_time = true;
      ++waiting_;
      while (round_ == round && !stopped() && in_time) in_time = cv_.wait_until(mu_, deadline);
      --waiting_;
      if (round_ != round) {
        // A refresh led for another session has an outcome that does not apply to this caller, so
        // it is told to try again.
        entry = lead_session_ == session ? Entry::shared : Entry::free;
        if (entry == Entry::shared) *outcome = last_;
      } else {
        // Abort is checked first: when both the deadline passed and the signal was raised, the
        // answer is aborted.
        entry = stopped() ? Entry::aborted : Entry::timed_out;
      }
    } else if (signal && signal->aborted()) {
      entry = Entry::aborted;
    } else {
      busy_ = true;
      lead_session_ = session;
    }
  }
  // The wake is removed after the lock is let go, on every path, since the wake takes that lock.
  if (signal) signal->remove_wake(wake_id);
  return entry;
}

// The outcome and round change together under the lock, so a waiter seeing the new round reads
// this outcome.
void RefreshGate::finish(RefreshOutcome outcome) {
  {
    MutexLock lock(mu_);
    last_ = std::move(outcome);
    ++round_;
    busy_ = false;
  }
  cv_.notify_all();
}

std::size_t RefreshGate::waiting() {
  MutexLock lock(mu_);
  return waiting_;
}

// Fills only the base URL and client; timeouts, key service and the rest keep their defaults.
std::shared_ptr<CloudState> make_cloud_state(std::string base_url,
                                             std::shared_ptr<HttpClient> client) {
  auto state = std::make_shared<CloudState>();
  state->base_url = std::move(base_url);
  state->client = std::move(client);
  return state;
}

}  // namespace qv
