#include "cloud/cloud_state.h"

namespace qv {

bool RefreshGate::enter(AbortSignal* signal) {
  // The wake is registered before the gate's lock is taken: an abort runs the wake on its own
  // thread, and the wake takes that lock.
  int wake_id = 0;
  if (signal) {
    wake_id = signal->add_wake([this] {
      { MutexLock lock(mu_); }
      cv_.notify_all();
    });
  }
  bool entered = false;
  {
    MutexLock lock(mu_);
    while (busy_ && !(signal && signal->aborted())) cv_.wait(mu_);
    if (!busy_ && !(signal && signal->aborted())) {
      busy_ = true;
      entered = true;
    }
  }
  if (signal) signal->remove_wake(wake_id);
  return entered;
}

void RefreshGate::leave() {
  {
    MutexLock lock(mu_);
    busy_ = false;
  }
  cv_.notify_all();
}

std::shared_ptr<CloudState> make_cloud_state(std::string base_url,
                                             std::shared_ptr<HttpClient> client) {
  auto state = std::make_shared<CloudState>();
  state->base_url = std::move(base_url);
  state->client = std::move(client);
  return state;
}

}  // namespace qv
