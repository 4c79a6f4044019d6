// Decoding of one update (Yjs update encoding v1): its structs, client by client, then its delete
// set. Every field is checked as the page's Yjs would check it when applying the update (integers
// in range, strings valid UTF-8, JSON texts that JSON.parse takes, known content and type refs),
// and the update must end exactly where its delete set ends. Pure functions; any thread.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "crdt/reader.h"
#include "crdt/update.h"
#include "util/result.h"

namespace qv::crdt {

// Reads the struct at the reader's position; `id` is the id of its first unit. On bad input the
// reader records the error (check r.ok()) and `out` is unspecified.
void read_struct(Reader& r, Id id, StructView& out);

// Calls, in the order the update holds them:
//   visitor.section(client, clock)      a client's structs start at `clock`
//   visitor.structure(const StructView&)  each struct (Skip structs included)
//   visitor.section_end()
//   visitor.deletion(client, clock, length)  each range of the delete set
// and returns the first decoding error. The visitor may already have seen parts of an update
// that turns out to be bad. Zero bytes are not an update (Yjs cannot apply them).
template <class Visitor>
Status scan_update(std::string_view update, Visitor& visitor) {
  if (update.empty()) return Error{"empty update"};
  Reader r(update);
  std::uint64_t sections = r.var_uint();
  for (std::uint64_t s = 0; s < sections && r.ok(); ++s) {
    std::uint64_t structs = r.var_uint();
    std::uint64_t client = r.var_uint();
    std::uint64_t clock = r.var_uint();
    if (!r.ok()) break;
    visitor.section(client, clock);
    StructView view;
    for (std::uint64_t i = 0; i < structs; ++i) {
      read_struct(r, Id{client, clock}, view);
      if (!r.ok()) break;
      visitor.structure(view);
      clock += view.length;
    }
    visitor.section_end();
  }
  std::uint64_t clients = r.var_uint();
  for (std::uint64_t c = 0; c < clients && r.ok(); ++c) {
    std::uint64_t client = r.var_uint();
    std::uint64_t ranges = r.var_uint();
    for (std::uint64_t i = 0; i < ranges && r.ok(); ++i) {
      std::uint64_t clock = r.var_uint();
      std::uint64_t length = r.var_uint();
      if (length > kMaxSafeInteger - clock) r.fail("deleted range out of range");
      if (r.ok()) visitor.deletion(client, clock, length);
    }
  }
  if (r.ok() && !r.at_end()) r.fail("trailing bytes after the delete set");
  if (!r.ok()) return Error{r.error()};
  return ok_status();
}

struct DeleteRange {
  std::uint64_t client = 0;
  std::uint64_t clock = 0;
  std::uint64_t length = 0;
};

// An update taken apart: its structs in the order they are written and its delete set's ranges.
// The views borrow the update's bytes.
struct DecodedUpdate {
  std::vector<StructView> structs;
  std::vector<DeleteRange> deletes;
};

Result<DecodedUpdate> decode_update(std::string_view update);

}  // namespace qv::crdt
