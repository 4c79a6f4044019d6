// merge_updates: every input is decoded once into runs (stretches of one client's structs that
// follow each other without a gap inside one input) and delete ranges. Per client, runs are taken
// in clock order; a run that starts earlier wins the units it shares with a later one, and at
// equal starts the earlier input wins, which is what Yjs does when it applies the inputs one
// after another (and what its own mergeUpdates does). The winning structs are written again, cut
// where a run starts inside them and joined where they continue each other.
#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

#include "crdt/crdt.h"
#include "crdt/decoder.h"
#include "crdt/struct_writer.h"
#include "crdt/writer.h"

namespace qv::crdt {

namespace {

struct Run {
  const std::uint8_t* begin;  // info byte of its first struct
  std::uint64_t start;
  std::uint64_t end;
  std::uint32_t input;
};

bool run_before(const Run& a, const Run& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.input != b.input) return a.input < b.input;
  return a.begin < b.begin;
}

struct Range {
  std::uint64_t clock;
  std::uint64_t length;
};

struct ClientParts {
  std::uint64_t client;
  std::vector<Run> runs;
  std::vector<Range> deletes;
};

// Gathers the runs and delete ranges of every input, by client.
class Collector {
 public:
  ClientParts& parts(std::uint64_t client) {
    if (last_ < clients_.size() && clients_[last_].client == client) return clients_[last_];
    auto [it, added] = index_.try_emplace(client, clients_.size());
    if (added) clients_.push_back(ClientParts{client, {}, {}});
    last_ = it->second;
    return clients_[last_];
  }

  void start_input(std::uint32_t input) { input_ = input; }

  // The scan_update visitor.
  void section(std::uint64_t client, std::uint64_t) {
    section_ = &parts(client);
    open_ = false;
  }
  void structure(const StructView& s) {
    if (s.ref == ContentRef::kSkip) {
      close_run();  // what follows a Skip is a new run
      return;
    }
    if (s.length == 0) return;  // holds no unit
    if (!open_) {
      run_ = Run{s.begin, s.id.clock, 0, input_};
      open_ = true;
    }
    run_.end = s.id.clock + s.length;
  }
  void section_end() { close_run(); }
  void deletion(std::uint64_t client, std::uint64_t clock, std::uint64_t length) {
    if (length > 0) parts(client).deletes.push_back(Range{clock, length});
  }

  std::vector<ClientParts>& clients() { return clients_; }

 private:
  void close_run() {
    if (open_) section_->runs.push_back(run_);
    open_ = false;
  }

  std::vector<ClientParts> clients_;
  std::unordered_map<std::uint64_t, std::size_t> index_;
  std::size_t last_ = 0;
  std::uint32_t input_ = 0;
  ClientParts* section_ = nullptr;  // stable: no client is added while a section is read
  Run run_{};
  bool open_ = false;
};

// Writes one client's section: struct count, client, first clock, then the structs.
void write_client(Writer& out, ClientParts& c, const std::vector<std::string_view>& inputs) {
  std::vector<Run>& runs = c.runs;
  if (!std::is_sorted(runs.begin(), runs.end(), run_before)) {
    std::sort(runs.begin(), runs.end(), run_before);
  }
  std::size_t section_start = out.size();
  StructWriter structs(out, c.client);
  std::uint64_t first_clock = runs.front().start;
  std::uint64_t done = first_clock;  // every unit below is written
  for (const Run& run : runs) {
    if (run.end <= done) continue;
    if (run.start > done) {
      structs.skip(run.start - done);
      done = run.start;
    }
    std::string_view input = inputs[run.input];
    const auto* input_end = reinterpret_cast<const std::uint8_t*>(input.data()) + input.size();
    Reader r(std::string_view(reinterpret_cast<const char*>(run.begin),
                              static_cast<std::size_t>(input_end - run.begin)));
    StructView s;
    for (std::uint64_t clock = run.start; clock < run.end; clock += s.length) {
      read_struct(r, Id{c.client, clock}, s);
      std::uint64_t s_end = clock + s.length;
      if (s_end <= done) continue;
      structs.put(s, done - clock);
      done = s_end;
    }
  }
  std::uint64_t count = structs.finish();
  Writer head;
  head.var_uint(count);
  head.var_uint(c.client);
  head.var_uint(first_clock);
  out.insert(section_start, head.bytes());
}

// Sorts, unites and writes one client's deleted ranges.
void write_deletes(Writer& out, std::uint64_t client, std::vector<Range>& ranges) {
  auto by_clock = [](const Range& a, const Range& b) { return a.clock < b.clock; };
  if (!std::is_sorted(ranges.begin(), ranges.end(), by_clock)) {
    std::sort(ranges.begin(), ranges.end(), by_clock);
  }
  std::size_t kept = 0;
  for (const Range& r : ranges) {
    if (kept > 0 && ranges[kept - 1].clock + ranges[kept - 1].length >= r.clock) {
      Range& last = ranges[kept - 1];
      last.length = std::max(last.length, r.clock + r.length - last.clock);
    } else {
      ranges[kept++] = r;
    }
  }
  out.var_uint(client);
  out.var_uint(kept);
  for (std::size_t i = 0; i < kept; ++i) {
    out.var_uint(ranges[i].clock);
    out.var_uint(ranges[i].length);
  }
}

}  // namespace

Result<std::string> merge_updates(const std::vector<std::string_view>& updates) {
  Collector collector;
  std::size_t total = 0;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    collector.start_input(static_cast<std::uint32_t>(i));
    Status scanned = scan_update(updates[i], collector);
    if (!scanned.ok()) {
      return Error{"update " + std::to_string(i) + ": " + scanned.error().message};
    }
    total += updates[i].size();
  }

  // Higher clients first, as Yjs writes them.
  std::vector<ClientParts>& clients = collector.clients();
  std::sort(clients.begin(), clients.end(),
            [](const ClientParts& a, const ClientParts& b) { return a.client > b.client; });

  Writer out;
  out.reserve(total + 64);
  std::uint64_t with_structs = 0;
  for (const ClientParts& c : clients) with_structs += !c.runs.empty();
  out.var_uint(with_structs);
  for (ClientParts& c : clients) {
    if (!c.runs.empty()) write_client(out, c, updates);
  }
  std::uint64_t with_deletes = 0;
  for (const ClientParts& c : clients) with_deletes += !c.deletes.empty();
  out.var_uint(with_deletes);
  for (ClientParts& c : clients) {
    if (!c.deletes.empty()) write_deletes(out, c.client, c.deletes);
  }
  return std::move(out).take();
}

}  // namespace qv::crdt
