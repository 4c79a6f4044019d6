// The setup hook's work: creates the data directory, opens "docs.sqlite3" there, takes the
// account service base URL from QUORVANE_API_URL and builds the HTTP client, and forms the one
// AppState. Nothing else in the program creates these.
//
// Thread rules: called once, before any command runs (on the main thread in the program).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "app/app_state.h"
#include "util/result.h"

namespace qv {

inline constexpr std::string_view kDefaultApiBaseUrl = "https://api.quorvane.ai";
inline constexpr std::string_view kDatabaseFileName = "docs.sqlite3";

// The base URL for a QUORVANE_API_URL value (null: not set): the value itself when it is valid
// UTF-8 and begins exactly with "http://" or "https://", else the built-in default; then every
// trailing "/" removed.
std::string account_base_url(const char* env_value);

// Creates the data directory private (0700) with every missing parent; one that exists already is
// fine (and is tightened when found wider). An error carries the system's text.
Status create_data_dir(const std::string& dir);

// Steps after the data directory is known. An error carries the system's or SQLite's text and
// fails the start; an HTTP client that cannot be built ends the process at once ("http client").
Result<std::shared_ptr<AppState>> setup_app_state(const std::string& data_dir);

}  // namespace qv
