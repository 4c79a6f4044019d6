// The sync route's latency for one small update (about 30 bytes) through the local API, beside a
// bare SQLite insert of the same row on the same kind of file (the floor).
//
// Usage: bench_store_sync [rounds]   (default 2000)
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "store/router.h"
#include "store/store.h"
#include "util/base64.h"

namespace {

using Clock = std::chrono::steady_clock;

// Seven bits per byte, lowest group first, with the high bit set on every byte but the last. For
// example, 300 becomes 0xAC 0x02.
void put_varuint(std::string& out, uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7F) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

// The i-th of a chain of updates, each inserting `kChars` characters right after the previous.
constexpr int kChars = 20;
// Update i starts at clock i*20, so each update covers 20 clocks.
std::string chain_update(uint64_t i) {
  std::string u = {1, 1, 1};
  uint64_t clock = i * kChars;
  put_varuint(u, clock);
  if (i == 0) {
    u += std::string{0x04, 0x01, 0x01, 't'};
  } else {
    u += static_cast<char>(0x84);
    u += static_cast<char>(1);
    // This is clock - 1, the last clock of the previous update. For example, i=3 starts at 60 and
    // names 59.
    put_varuint(u, clock - 1);
  }
  put_varuint(u, kChars);
  // The inserted content is 20 'x' characters, then a zero byte ends the update.
  u += std::string(kChars, 'x');
  u += '\0';
  return u;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double p95(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * 95 / 100)];
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
  auto dir = std::filesystem::temp_directory_path() / "qv-bench-sync";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto store = qv::open_store((dir / "docs.sqlite3").string());
  if (!store.ok()) return 1;
  // Creates an empty document. The sync path uses its returned id.
  qv::ApiResponse created = qv::run_local_api(**store, "POST", "documents", nullptr);
  std::string id = created.data["id"];
  std::string path = "documents/" + id + "/sync";

  std::vector<double> api;
  std::size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    std::string update = chain_update(static_cast<uint64_t>(i));
    bytes += update.size();
    // "after" equals i, the number of updates already sent in this loop.
    qv::Json body{{"after", i}, {"clientId", "bench"}, {"updates", {qv::base64_encode(update)}}};
    // Only the route call is timed. Building and encoding the update happen before the clock
    // starts.
    auto start = Clock::now();
    qv::ApiResponse r = qv::run_local_api(**store, "POST", path, body);
    api.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    if (r.status != 200) {
      std::fprintf(stderr, "sync failed: %d\n", r.status);
      return 2;
    }
  }

  // The floor: the same rows inserted one statement each into a second file opened the same way.
  auto floor_store = qv::open_store((dir / "floor.sqlite3").string());
  if (!floor_store.ok()) return 1;
  std::vector<double> floor;
  {
    // The documents row 'd' inserted first is the document that every floor update row names by
    // doc_id.
    auto held = (*floor_store)->lock();
    (void)held->exec(
        "INSERT INTO documents (id, title, created_at, updated_at, last_edited_at) VALUES "
        "('d', 't', 'c', 'u', 'e')");
    for (int i = 0; i < rounds; ++i) {
      std::string update = chain_update(static_cast<uint64_t>(i));
      auto start = Clock::now();
      // Preparing inside the timed span each round counts statement setup in the floor, as every
      // route call would include it.
      auto st = qv::Statement::prepare(
          held.conn(),
          "INSERT INTO doc_updates (doc_id, seq, client_id, data) VALUES (?1, ?2, ?3, ?4)");
      (void)st->bind_all("d", int64_t{i + 1}, "bench", qv::Blob{update});
      (void)st->run();
      floor.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
  }
  std::printf(
      "one update of %.0f bytes on average, %d rounds (compaction every 301 rows included)\n",
      static_cast<double>(bytes) / rounds, rounds);
  std::printf("%-22s %12s %12s\n", "", "median us", "p95 us");
  std::printf("%-22s %12.1f %12.1f\n", "sync route", median(api), p95(api));
  std::printf("%-22s %12.1f %12.1f\n", "bare insert (floor)", median(floor), p95(floor));
  // For example, 1.50 means the sync route took half again as long as a bare insert.
  std::printf("ratio of medians: %.2f\n", median(api) / median(floor));
  // Both stores are closed before their directory is removed.
  store->reset();
  floor_store->reset();
  std::filesystem::remove_all(dir);
  return 0;
}
