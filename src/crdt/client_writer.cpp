/*
 * Builds one client's section of a merged update from runs found across several inputs. Runs that
 * reach what is already held go straight through put, which trims units already written and
 * advances done_. Runs beyond done_ wait in a min-heap ordered by start, then arrival. run_taken
 * and finish drain that heap, and finish then puts the section header in front.
 */
#include "crdt/client_writer.h"

#include "crdt/decoder.h"

namespace qv::crdt {

ClientWriter::ClientWriter(std::uint64_t client, const std::vector<std::string_view>& inputs,
                           std::size_t reserve)
    : client_(client), inputs_(inputs), structs_(body_, client) {
  body_.reserve(reserve);
}

void ClientWriter::put(const StructView& s) {
  std::uint64_t clock = s.id.clock;
  std::uint64_t end = clock + s.length;
  if (end <= done_) return;  // held already (zero-length structs too)
  if (!started_) {
    started_ = true;
    first_clock_ = clock;
  } else if (clock > done_) {
    structs_.skip(clock - done_);  // only for runs placed behind a gap by finish()
  }
  // A struct that overlaps what is held is written without its first done_ - clock units: with
  // done_ at 5, a struct at clock 3 of length 4 loses 2 units and raises done_ to 7.
  structs_.put(s, clock < done_ ? done_ - clock : 0);
  done_ = end;
}

void ClientWriter::run_taken() { take_connected(); }

void ClientWriter::hold(const Run& run) { waiting_.push(Waiting{run, arrivals_++}); }

void ClientWriter::take(const Run& run) {
  std::string_view input = inputs_[run.input];
  const auto* input_end = reinterpret_cast<const std::uint8_t*>(input.data()) + input.size();
  Reader r(std::string_view(reinterpret_cast<const char*>(run.begin),
                            static_cast<std::size_t>(input_end - run.begin)));
  StructView s;
  for (std::uint64_t clock = run.start; clock < run.end; clock += s.length) {
    read_struct(r, Id{client_, clock}, s);
    put(s);
  }
}

void ClientWriter::take_connected() {
  // Each run taken can raise done_, so the check repeats and a whole chain of waiting runs
  // connects in one call.
  while (!waiting_.empty() && waiting_.top().run.start <= done_) {
    Run run = waiting_.top().run;
    waiting_.pop();
    take(run);
  }
}

std::string ClientWriter::finish() {
  while (!waiting_.empty()) {
    Run run = waiting_.top().run;
    waiting_.pop();
    take(run);  // put() writes the gap before it
  }
  std::uint64_t count = structs_.finish();
  if (count == 0) return std::string();
  Writer head;
  head.var_uint(count);
  head.var_uint(client_);
  head.var_uint(first_clock_);
  body_.insert(0, head.bytes());
  return std::move(body_).take();
}

}  // namespace qv::crdt
