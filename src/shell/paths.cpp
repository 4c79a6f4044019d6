/*
 * Resolves per-user application directories. user_dir takes an XDG variable only when its value
 * starts with "/", and otherwise builds the path under home_dir. home_dir tries $HOME, then the
 * password database entry, each only when absolute. The identifier is appended after "/", and
 * failing to find a home returns an Error.
 */
#include "shell/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace qv {
namespace {

Result<std::string> home_dir() {
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home);
  if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/') {
    return std::string(pw->pw_dir);
  }
  return Error{"cannot determine the home directory"};
}

// `variable` null: the place under the home directory, whatever the environment says.
Result<std::string> user_dir(const char* variable, const char* under_home,
                             std::string_view identifier) {
  const char* value = variable ? std::getenv(variable) : nullptr;
  std::string base;
  // For example, with XDG_DATA_HOME unset, HOME=/home/u and identifier "x", app_data_dir gives
  // /home/u/.local/share/x.
  if (value && value[0] == '/') {
    base = value;
  } else {
    QV_TRY_ASSIGN(std::string home, home_dir());
    base = home + "/" + under_home;
  }
  return base + "/" + std::string(identifier);
}

}  // namespace

Result<std::string> app_data_dir(std::string_view identifier) {
  return user_dir("XDG_DATA_HOME", ".local/share", identifier);
}
Result<std::string> usual_app_data_dir(std::string_view identifier) {
  return user_dir(nullptr, ".local/share", identifier);
}
Result<std::string> app_config_dir(std::string_view identifier) {
  return user_dir("XDG_CONFIG_HOME", ".config", identifier);
}
Result<std::string> app_cache_dir(std::string_view identifier) {
  return user_dir("XDG_CACHE_HOME", ".cache", identifier);
}

}  // namespace qv
