// The commands of the local side that the dispatcher answers itself: `local_api` (the page's
// document calls), `local_info` (what the settings dialog shows) and `local_wipe` (delete every
// local document).
//
// Thread rules: `local_api` runs on a runtime worker; `local_info` and `local_wipe` run on the
// main thread. Each takes the Store lock for one group of statements.
#pragma once

#include <string>
#include <string_view>

#include "app/app_state.h"
#include "call/command_call.h"
#include "util/json.h"

namespace qv {

// The text the page must send to `local_wipe`.
inline constexpr std::string_view kWipeConfirmation = "DELETE_LOCAL_DOCUMENTS";

namespace commands {

// Resolves with the ApiResponse text; `body` null means none.
CommandResult local_api(AppState& state, const std::string& method, const std::string& path,
                        const Json& body);

// {documentCount, dataDir, apiBaseUrl, version}.
CommandResult local_info(AppState& state, const std::string& data_dir);

// Deletes versions, CRDT updates and documents (kv rows stay); rejects "CONFIRMATION_REQUIRED"
// unless `confirm` is exactly kWipeConfirmation.
CommandResult local_wipe(AppState& state, const std::string& confirm);

}  // namespace commands
}  // namespace qv
