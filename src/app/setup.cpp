#include "app/setup.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::string without_trailing_slashes(std::string_view url) {
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  return std::string(url);
}

// The data directory and the database hold every document and the signed-in user's name and
// e-mail: they are the user's alone, as private data is kept on this platform. Both are created
// so, and found wider they are tightened (best effort: a file system without modes keeps its own).
constexpr mode_t kPrivateDirMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;

// Takes the group's and others' permissions away from `path` when it has any.
void keep_private(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;  // not there (yet)
  if ((st.st_mode & 077) != 0) (void)::chmod(path.c_str(), st.st_mode & 07700);
}

// Creates the database file private before SQLite opens it: SQLite would create it 0644, and
// gives its write-ahead log and shared-memory files the database file's mode.
void prepare_private_database(const std::string& db_path) {
  int fd = ::open(db_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kPrivateFileMode);
  if (fd >= 0) ::close(fd);
  for (const char* suffix : {"", "-wal", "-shm"}) keep_private(db_path + suffix);
}

}  // namespace

Status create_data_dir(const std::string& dir) {
  std::error_code ec;
  // The parents as the platform makes them (0777 before the umask); the directory itself private.
  std::filesystem::path parent = std::filesystem::path(dir).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ec);
  if (!ec && ::mkdir(dir.c_str(), kPrivateDirMode) != 0 && errno != EEXIST) {
    ec = std::error_code(errno, std::generic_category());
  }
  if (!ec && !std::filesystem::is_directory(dir, ec) && !ec) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (ec) return Error{"cannot create the data directory " + dir + ": " + ec.message()};
  keep_private(dir);
  return ok_status();
}

std::string account_base_url(const char* env_value) {
  return without_trailing_slashes(chosen_base_url(env_value));
}

Result<std::shared_ptr<AppState>> setup_app_state(const std::string& data_dir) {
  QV_TRY_STATUS(create_data_dir(data_dir));
  std::string db_path = (std::filesystem::path(data_dir) / kDatabaseFileName).string();
  prepare_private_database(db_path);
  QV_TRY_ASSIGN(std::shared_ptr<Store> store, open_store(db_path));

  std::string_view base_url = chosen_base_url(std::getenv("QUORVANE_API_URL"));
  auto client = HttpClient::create();
  if (!client.ok()) fatal("http client: " + client.error().message);

  auto state = std::make_shared<AppState>();
  state->store = std::move(store);
  state->cloud = make_cloud_state(without_trailing_slashes(base_url), std::move(client).value());
  return state;
}

}  // namespace qv
