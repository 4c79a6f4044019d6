/*
 * Implements the three local commands over AppState's store. local_api hands the call to the
 * store's router and serializes its response; local_info counts documents under the store lock and
 * returns a JSON record with the data directory, the cloud base URL and the version; local_wipe
 * checks the confirmation text and then deletes the rows.
 */
#include "app/local_commands.h"

#include "store/router.h"
#include "store/sqlite.h"
#include "util/text.h"
#include "util/version.h"

namespace qv::commands {

CommandResult local_api(AppState& state, const std::string& method, const std::string& path,
                        const Json& body) {
  return serialize_api_response(run_local_api(*state.store, method, path, body));
}

CommandResult local_info(AppState& state, const std::string& data_dir) {
  // Stays 0 when the statement yields no row.
  int64_t count = 0;
  {
    auto conn = state.store->lock();
    QV_TRY_ASSIGN(Statement stmt,
                  Statement::prepare(conn.conn(), "SELECT COUNT(*) FROM documents"));
    QV_TRY_ASSIGN(bool row, stmt.step());
    if (row) count = stmt.column_int64(0);
  }
  Record info;
  info["documentCount"] = count;
  // Converted so the record holds valid UTF-8 even when the path's bytes are not.
  info["dataDir"] = to_valid_utf8(data_dir);
  info["apiBaseUrl"] = state.cloud->base_url;
  info["version"] = kAppVersion;
  return dump_json(info);
}

CommandResult local_wipe(AppState& state, const std::string& confirm) {
  // An exact comparison, made before the lock is taken, so a wrong text touches nothing.
  if (confirm != kWipeConfirmation) return Error{"CONFIRMATION_REQUIRED"};
  auto conn = state.store->lock();
  QV_TRY_STATUS(
      conn->exec("DELETE FROM versions; DELETE FROM doc_updates; DELETE FROM documents;"));
  // On success the command resolves with the JSON text "null".
  return std::string("null");
}

}  // namespace qv::commands
