// AppState: the one application state record, built once by the setup hook and held by the
// program's command host; every command reaches shared state only through it, and only the
// command adapters of app/ see it (the account client and the upload are handed its parts).
// Both members are shared by reference count so that a task outliving its call can keep its own
// reference: the state releases its references store first, then cloud, and each part goes when
// its last holder lets go.
#pragma once

#include <memory>

#include "cloud/cloud_state.h"
#include "store/store.h"

namespace qv {

struct AppState {
  std::shared_ptr<CloudState> cloud;
  std::shared_ptr<Store> store;  // declared last: released first
};

}  // namespace qv
