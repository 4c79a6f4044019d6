// ClientWriter: builds one client's section of a merged update while the inputs are read in
// order, choosing for every unit the struct that applying the inputs one after another would
// keep. A document takes a client's units in clock order: a run of structs (a stretch without a
// gap inside one input) that starts at or below what the document holds gives what is new at
// once; a run that starts beyond waits until the units before it arrive, and then the waiting run
// that starts first goes first. Runs that never connect stay behind a gap (Skip structs).
//
// Only waiting runs are kept; a run taken at once goes straight to the StructWriter, so the
// usual case (inputs that follow each other) keeps nothing per run. Used by one thread; the
// inputs' bytes must stay valid until finish().
#pragma once

#include <cstdint>
#include <queue>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/struct_writer.h"
#include "crdt/update.h"
#include "crdt/writer.h"

namespace qv::crdt {

// A run of one client's structs inside one input.
struct Run {
  const std::uint8_t* begin;  // info byte of its first struct
  std::uint64_t start;
  std::uint64_t end;
  std::uint32_t input;
};

class ClientWriter {
 public:
  ClientWriter(std::uint64_t client, const std::vector<std::string_view>& inputs,
               std::size_t reserve);

  std::uint64_t client() const { return client_; }
  // Whether a run starting at `start` is taken at once; its structs then come through put(),
  // followed by run_taken(). Otherwise the run is given to hold() once its end is known.
  bool takes_now(std::uint64_t start) const { return start <= done_; }
  void put(const StructView& s);
  void run_taken();
  void hold(const Run& run);

  // Places what still waits, then returns the section: struct count, client, first clock and the
  // structs. Empty when the client has no units at all.
  std::string finish();

 private:
  struct Waiting {
    Run run;
    std::uint64_t arrival;  // breaks ties between runs that start together
    bool operator>(const Waiting& o) const {
      return run.start != o.run.start ? run.start > o.run.start : arrival > o.arrival;
    }
  };

  void take(const Run& run);
  void take_connected();

  std::uint64_t client_;
  const std::vector<std::string_view>& inputs_;
  Writer body_;
  StructWriter structs_;
  std::uint64_t done_ = 0;  // the document holds every unit below this
  std::uint64_t first_clock_ = 0;
  bool started_ = false;
  std::uint64_t arrivals_ = 0;
  std::priority_queue<Waiting, std::vector<Waiting>, std::greater<Waiting>> waiting_;
};

}  // namespace qv::crdt
