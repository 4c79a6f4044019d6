// AppState: the one application state record, built once by the setup hook and registered with
// the window shell; every command reaches shared state only through it. Both members are shared
// by reference count so that a task outliving its call can keep its own reference.
#pragma once

#include <memory>

#include "cloud/cloud_state.h"
#include "store/store.h"

namespace qv {

struct AppState {
  std::shared_ptr<Store> store;  // declared first: released before `cloud`
  std::shared_ptr<CloudState> cloud;

  ~AppState() {
    store.reset();
    cloud.reset();
  }
};

}  // namespace qv
