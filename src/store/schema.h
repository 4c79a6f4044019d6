// The schema batch: the file format of "docs.sqlite3". Run on every start; every statement is
// conditional, so an existing database is left as it is. Never alter these texts: a database
// written by one version must open unchanged in the next.
#pragma once

#include <array>
#include <string_view>

namespace qv {

inline constexpr std::array<std::string_view, 5> kSchemaStatements = {
    R"sql(CREATE TABLE IF NOT EXISTS documents (
  id TEXT PRIMARY KEY,
  title TEXT NOT NULL,
  excerpt TEXT NOT NULL DEFAULT '',
  content_json TEXT,
  plain_text TEXT NOT NULL DEFAULT '',
  word_count INTEGER NOT NULL DEFAULT 0,
  starred INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  updated_at TEXT NOT NULL,
  last_edited_at TEXT NOT NULL,
  last_opened_at TEXT,
  trashed_at TEXT,
  base_state BLOB,
  base_seq INTEGER NOT NULL DEFAULT 0,
  next_seq INTEGER NOT NULL DEFAULT 1,
  last_auto_version_at TEXT,
  cloud_id TEXT,
  cloud_account TEXT,
  uploaded_at TEXT
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS doc_updates (
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  seq INTEGER NOT NULL,
  client_id TEXT NOT NULL,
  data BLOB NOT NULL,
  PRIMARY KEY (doc_id, seq)
))sql",
    R"sql(CREATE TABLE IF NOT EXISTS versions (
  id TEXT PRIMARY KEY,
  doc_id TEXT NOT NULL REFERENCES documents(id) ON DELETE CASCADE,
  name TEXT,
  is_auto INTEGER NOT NULL DEFAULT 0,
  content_json TEXT,
  plain_text TEXT NOT NULL DEFAULT '',
  word_count INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL
))sql",
    R"sql(CREATE INDEX IF NOT EXISTS versions_doc ON versions(doc_id, created_at))sql",
    R"sql(CREATE TABLE IF NOT EXISTS kv (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
))sql",
};

}  // namespace qv
