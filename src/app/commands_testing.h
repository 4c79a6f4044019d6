// Test fixture of the command adapters: a fixture of the account client or the upload (a fake
// account service on 127.0.0.1, a real store file, a key store entry of the test's own) with the
// AppState the dispatcher would hand the commands, over the fixture's own store and cloud state.
#pragma once

#include "app/app_state.h"
#include "app/cloud_commands.h"
#include "cloud/cloud_testing.h"

namespace qv::testing {

template <class Fixture>
class WithAppState : public Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    app.store = this->shared_store;
    app.cloud = this->shared_cloud;
  }
  void TearDown() override {
    app.cloud.reset();
    app.store.reset();
    Fixture::TearDown();
  }

  // A `cloud_stream` call as the dispatcher makes it: registered first, then run.
  CommandResult run_stream(const std::string& id, const std::string& path, const Json& body,
                           std::shared_ptr<Channel> channel) {
    TaskHandle registered = commands::register_stream_call(app, id, channel);
    return commands::cloud_stream(app, id, registered, path, body, std::move(channel));
  }

  AppState app;
};

using CommandTest = WithAppState<CloudTest>;

}  // namespace qv::testing
