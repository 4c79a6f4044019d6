#include "lib/setup.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "cloud/cloud_state.h"
#include "cloud/http_client.h"
#include "store/store.h"
#include "util/fatal.h"
#include "util/text.h"

namespace qv {
namespace {

std::string_view chosen_base_url(const char* env_value) {
  if (!env_value) return kDefaultApiBaseUrl;
  std::string_view value(env_value);
  if (!is_valid_utf8(value)) return kDefaultApiBaseUrl;
  if (value.starts_with("http://") || value.starts_with("https://")) return value;
  return kDefaultApiBaseUrl;
}

// A value ending in "//" loses both slashes; a value made only of slashes becomes empty.
std::string without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

Status create_data_dir(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // 0777 before the umask
  // An existing directory is not an error; only a failure to create one is.
  if (ec) return Error{"cannot create the data directory " + dir + ": " + ec.message()};
  return ok_status();
}

}  // namespace

std::string account_base_url(const char* env_value) {
  return without_trailing_slashes(chosen_base_url(env_value));
}

Result<std::shared_ptr<AppState>> setup_app_state(const std::string& data_dir) {
  QV_TRY_STATUS(create_data_dir(data_dir));
  std::string db_path = (std::filesystem::path(data_dir) / kDatabaseFileName).string();
  QV_TRY_ASSIGN(std::shared_ptr<Store> store, open_store(db_path));

  std::string_view base_url = chosen_base_url(std::getenv("QUORVANE_API_URL"));
  auto client = HttpClient::create();
  // A client that cannot be created goes to fatal() instead of being returned as an error, after
  // the store is already open.
  if (!client.ok()) fatal("http client: " + client.error().message);

  auto state = std::make_shared<AppState>();
  state->store = std::move(store);
  state->cloud = make_cloud_state(without_trailing_slashes(base_url), std::move(client).value());
  return state;
}

}  // namespace qv
