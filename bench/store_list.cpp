// Lists and searches 10,000 documents of about 2 KB of text each through the local API, beside
// the same statement run directly through SQLite on the same file (the floor).
//
// Usage: bench_store_list [rounds]   (default 200 rounds per case)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "store/router.h"
#include "store/store.h"
#include "util/text.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Stats {
  double median_ms, p95_ms;
};

// Same indexing as a p99 but at 95%: with 200 rounds the median is v[100] and p95 is v[190]. The
// vector must not be empty.
Stats stats(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v[std::min(v.size() - 1, v.size() * 95 / 100)]};
}

// Appends random words, each followed by a space, until at least `bytes` are written. The last
// word can overshoot: for 2048 the result is at most 2055 bytes, because the longest word plus its
// space is 8. The modulus 14 matches the word count.
std::string words(std::mt19937& rng, std::size_t bytes) {
  static const char* kWords[] = {"draft", "report",  "local",  "first",  "editor",
                                 "notes", "quarter", "budget", "review", "plan",
                                 "team",  "summary", "weekly", "idea"};
  std::string out;
  while (out.size() < bytes) {
    out += kWords[rng() % 14];
    out += ' ';
  }
  return out;
}

// The statement the list route runs, without the route around it.
double direct(sqlite3* db, const std::string& sql, const std::string& q, int limit, int cursor) {
  // The timing covers prepare, bind, stepping through every row and finalize. ?1 is the raw query,
  // which skips the search when empty. ?2 is "%q%". ?3 is limit + 1, one row past the page, so 31
  // for 30. ?4 is the offset.
  auto start = Clock::now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
  std::string pattern = "%" + q + "%";
  sqlite3_bind_text(st, 1, q.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_text(st, 2, pattern.c_str(), -1, SQLITE_TRANSIENT);
  sqlite3_bind_int64(st, 3, limit + 1);
  sqlite3_bind_int64(st, 4, cursor);
  std::size_t bytes = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    // Reading the size of all 15 columns of kColumns makes SQLite produce each value, as a route
    // that returns every field would.
    for (int i = 0; i < 15; ++i) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, i));
  }
  sqlite3_finalize(st);
  // Comparing the sum keeps the column reads from being optimised away. A real byte total never
  // reaches this value.
  if (bytes == static_cast<std::size_t>(-1)) std::puts("");
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  auto dir = std::filesystem::temp_directory_path() / "qv-bench-list";
  // Removing the directory first makes every run start from an empty store.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string path = (dir / "docs.sqlite3").string();
  auto store = qv::open_store(path);
  if (!store.ok()) {
    std::fprintf(stderr, "%s\n", store.error().message.c_str());
    return 1;
  }
  // A fixed seed gives every run the same text.
  std::mt19937 rng(42);
  {
    // All 10000 inserts share one transaction.
    auto held = (*store)->lock();
    (void)held->exec("BEGIN");
    for (int i = 0; i < 10000; ++i) {
      char sql[512];
      char when[32];
      // Months are 1+i%12 and days 1+i%28, so every timestamp is a valid one. For example, i=30
      // gives month 7, day 3, 06:30.
      std::snprintf(when, sizeof when, "2026-%02d-%02dT%02d:%02d:00.000Z", 1 + i % 12, 1 + i % 28,
                    i % 24, i % 60);
      std::string text = words(rng, 2048);
      // Every 10th document is starred (1000 in all), and every 7th is trashed (1429, from i=0 to
      // 9996). That leaves 857 starred documents that are not in the trash.
      std::snprintf(sql, sizeof sql,
                    "INSERT INTO documents (id, title, plain_text, excerpt, starred, created_at, "
                    "updated_at, last_edited_at, trashed_at) VALUES ('loc_%05d', 'Document %d', "
                    "?1, substr(?1, 1, 160), %d, '%s', '%s', '%s', %s)",
                    i, i, i % 10 == 0 ? 1 : 0, when, when, when,
                    i % 7 == 0 ? "'2026-06-01T00:00:00.000Z'" : "NULL");
      // The text is bound once as ?1 and fills both plain_text and its first 160 characters in
      // excerpt.
      auto st = qv::Statement::prepare(held.conn(), sql);
      (void)st->bind_all(text);
      (void)st->run();
    }
    (void)held->exec("COMMIT");
  }

  sqlite3* db = nullptr;
  // A second, read-only connection to the same file runs the floor statements.
  sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  const std::string kColumns =
      "id, title, excerpt, content_json, plain_text, word_count, starred, created_at, updated_at, "
      "last_edited_at, last_opened_at, trashed_at, cloud_id, cloud_account, uploaded_at";
  // When ?1 is empty, the OR short-circuits and the listing views skip the LIKE tests. The queries
  // "quarter" and "zebra" contain no LIKE wildcards, so no escaping is needed.
  const std::string kSearch =
      "\nAND (?1 = '' OR title LIKE ?2 ESCAPE '\\' OR plain_text LIKE ?2 ESCAPE '\\')\nORDER BY ";
  struct Case {
    const char* name;
    const char* query;
    std::string condition, order, q;
  } cases[] = {
      {"recent", "", "trashed_at IS NULL", "COALESCE(last_opened_at, last_edited_at) DESC", ""},
      {"starred", "view=starred", "trashed_at IS NULL AND starred = 1", "last_edited_at DESC", ""},
      {"trash", "view=trash", "trashed_at IS NOT NULL", "trashed_at DESC", ""},
      {"search present", "q=quarter", "trashed_at IS NULL",
       "COALESCE(last_opened_at, last_edited_at) DESC", "quarter"},
      {"search absent", "q=zebra", "trashed_at IS NULL",
       "COALESCE(last_opened_at, last_edited_at) DESC", "zebra"},
  };
  std::printf("%-16s %12s %12s %12s %12s %8s\n", "case", "api med ms", "api p95 ms", "floor med",
              "floor p95", "ratio");
  for (const auto& c : cases) {
    std::string sql = "SELECT " + kColumns + " FROM documents WHERE " + c.condition + kSearch +
                      c.order + " LIMIT ?3 OFFSET ?4";
    std::vector<double> api, floor;
    for (int r = 0; r < rounds; ++r) {
      auto start = Clock::now();
      qv::ApiResponse resp =
          qv::run_local_api(**store, "GET", std::string("documents?") + c.query, nullptr);
      api.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
      if (resp.status != 200) return 2;
      // Each round alternates one API call with one floor run, so both see the same cache state.
      floor.push_back(direct(db, sql, c.q, 30, 0));
    }
    Stats a = stats(api), f = stats(floor);
    // The ratio is API median over floor median. For example, 2.00 means the route took twice as
    // long as the bare statement.
    std::printf("%-16s %12.3f %12.3f %12.3f %12.3f %8.2f\n", c.name, a.median_ms, a.p95_ms,
                f.median_ms, f.p95_ms, a.median_ms / f.median_ms);
  }
  sqlite3_close(db);
  // Closing the store before remove_all releases the database file.
  store->reset();
  std::filesystem::remove_all(dir);
  return 0;
}
