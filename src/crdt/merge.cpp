// merge_updates: reads the inputs once, in order. Each client's structs go to its ClientWriter,
// which keeps for every unit what applying the inputs one after another would keep, and cuts and
// joins structs as it writes them; each client's deleted ranges go to its DeleteSetMerger, which
// unites them. Then the clients' sections are put together, higher clients first as Yjs writes
// them, followed by the delete set.
#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "crdt/client_writer.h"
#include "crdt/crdt.h"
#include "crdt/decoder.h"
#include "crdt/delete_set.h"
#include "crdt/writer.h"

namespace qv::crdt {

namespace {

// The scan_update visitor that feeds every input's parts to the clients' writers.
class Collector {
 public:
  explicit Collector(const std::vector<std::string_view>& inputs) : inputs_(inputs) {
    for (std::string_view u : inputs) room_left_ += u.size() + u.size() / 4;
  }

  void start_input(std::uint32_t input) {
    input_ = input;
    input_end_ =
        reinterpret_cast<const std::uint8_t*>(inputs_[input].data()) + inputs_[input].size();
  }

  void section(std::uint64_t client, std::uint64_t) {
    writer_ = &writer_for(client);
    open_ = false;
  }
  void structure(const StructView& s) {
    if (s.ref == ContentRef::kSkip) {
      close_run();  // what follows a Skip is another run
      return;
    }
    if (s.length == 0) return;  // holds no unit
    if (!open_) {
      open_ = true;
      now_ = writer_->takes_now(s.id.clock);
      run_ = Run{s.begin, s.id.clock, 0, input_};
    }
    if (now_) {
      writer_->put(s);
    } else {
      run_.end = s.id.clock + s.length;
    }
  }
  void section_end() { close_run(); }
  void delete_block(std::uint64_t client, std::uint64_t ranges, const std::uint8_t* at) {
    deletes_ = &deletes_for(client);
    deletes_->begin_block(ranges, at, input_end_);
  }
  void deletion(std::uint64_t, std::uint64_t clock, std::uint64_t length) {
    deletes_->add(clock, length);
  }

  std::vector<std::unique_ptr<ClientWriter>>& writers() { return writers_; }
  std::vector<std::unique_ptr<DeleteSetMerger>>& deletes() { return deletes_list_; }

 private:
  ClientWriter& writer_for(std::uint64_t client) {
    auto [it, added] = writer_index_.try_emplace(client, writers_.size());
    if (added) {
      // Room for the input it first appears in and a quarter more: a state's client needs about
      // that much, its deleted ranges included. Room not written to costs no memory, but all of
      // it together stays within a quarter more than all the inputs, however many clients.
      std::size_t room = std::min(inputs_[input_].size() * 5 / 4 + 64, room_left_);
      room_left_ -= room;
      writers_.push_back(std::make_unique<ClientWriter>(client, inputs_, room));
    }
    return *writers_[it->second];
  }
  DeleteSetMerger& deletes_for(std::uint64_t client) {
    auto [it, added] = delete_index_.try_emplace(client, deletes_list_.size());
    if (added) deletes_list_.push_back(std::make_unique<DeleteSetMerger>(client));
    return *deletes_list_[it->second];
  }
  void close_run() {
    if (!open_) return;
    open_ = false;
    if (now_) {
      writer_->run_taken();
    } else {
      writer_->hold(run_);
    }
  }

  const std::vector<std::string_view>& inputs_;
  std::size_t room_left_ = 64;  // for the writers' buffers
  std::uint32_t input_ = 0;
  const std::uint8_t* input_end_ = nullptr;
  std::vector<std::unique_ptr<ClientWriter>> writers_;
  std::unordered_map<std::uint64_t, std::size_t> writer_index_;
  std::vector<std::unique_ptr<DeleteSetMerger>> deletes_list_;
  std::unordered_map<std::uint64_t, std::size_t> delete_index_;
  ClientWriter* writer_ = nullptr;
  DeleteSetMerger* deletes_ = nullptr;
  bool open_ = false;  // a run of the current section is being read
  bool now_ = false;   // ... and the document takes it at once
  Run run_{};
};

template <class T>
void higher_clients_first(std::vector<std::unique_ptr<T>>& list) {
  std::sort(list.begin(), list.end(),
            [](const auto& a, const auto& b) { return a->client() > b->client(); });
}

}  // namespace

Result<std::string> merge_updates(const std::vector<std::string_view>& updates) {
  Collector collector(updates);
  for (std::size_t i = 0; i < updates.size(); ++i) {
    collector.start_input(static_cast<std::uint32_t>(i));
    Status scanned = scan_update(updates[i], collector);
    if (!scanned.ok()) {
      return Error{"update " + std::to_string(i) + ": " + scanned.error().message};
    }
  }

  std::vector<std::string> sections;
  higher_clients_first(collector.writers());
  for (auto& w : collector.writers()) {
    std::string s = w->finish();
    w.reset();  // its buffer is no longer needed
    if (!s.empty()) sections.push_back(std::move(s));
  }

  // The largest section's buffer becomes the result (it was sized for its input, delete set
  // included), so that the bulk of the bytes is never copied.
  std::size_t largest = 0;
  for (std::size_t i = 1; i < sections.size(); ++i) {
    if (sections[i].size() > sections[largest].size()) largest = i;
  }
  Writer front;
  front.var_uint(sections.size());
  for (std::size_t i = 0; i < largest; ++i) front.raw(sections[i]);
  Writer out(sections.empty() ? std::string() : std::move(sections[largest]));
  out.insert(0, front.bytes());
  for (std::size_t i = largest + 1; i < sections.size(); ++i) out.raw(sections[i]);
  sections.clear();

  std::size_t deletes_start = out.size();
  std::uint64_t clients_with_deletes = 0;
  higher_clients_first(collector.deletes());
  for (auto& d : collector.deletes()) {
    std::size_t before = out.size();
    d->write(out);
    clients_with_deletes += out.size() > before;
  }
  Writer count;
  count.var_uint(clients_with_deletes);
  out.insert(deletes_start, count.bytes());
  return std::move(out).take();
}

}  // namespace qv::crdt
