/*
 * Opens the connection, turns on WAL journaling and foreign keys, then runs each schema statement;
 * the first failure returns and the connection closes.
 */
#include "store/store.h"

#include "store/schema.h"

namespace qv {

Result<std::shared_ptr<Store>> open_store(const std::string& path) {
  QV_TRY_ASSIGN(Connection conn, Connection::open(path));
  QV_TRY_STATUS(conn.exec("PRAGMA journal_mode = 'WAL'"));
  QV_TRY_STATUS(conn.exec("PRAGMA foreign_keys = 'ON'"));
  for (std::string_view statement : kSchemaStatements) QV_TRY_STATUS(conn.exec(statement));
  return std::make_shared<Store>(std::move(conn));
}

}  // namespace qv
