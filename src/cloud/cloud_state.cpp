#include "cloud/cloud_state.h"

namespace qv {

std::shared_ptr<CloudState> make_cloud_state(std::string base_url,
                                             std::shared_ptr<HttpClient> client) {
  auto state = std::make_shared<CloudState>();
  state->base_url = std::move(base_url);
  state->client = std::move(client);
  return state;
}

}  // namespace qv
