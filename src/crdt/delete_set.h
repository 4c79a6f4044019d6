// DeleteSetMerger: unites one client's deleted ranges from every input and writes them sorted,
// with overlapping and touching ranges joined (as Yjs writes a delete set). Small blocks of
// ranges are copied out; a large block that is already sorted (as Yjs and this merge write them)
// is read again from its input's bytes when the ranges are written, so a big state's delete set
// costs no memory beyond its bytes. Used by one thread; the inputs' bytes must stay valid until
// write().
#pragma once

#include <cstdint>
#include <vector>

#include "crdt/writer.h"

namespace qv::crdt {

class DeleteSetMerger {
 public:
  explicit DeleteSetMerger(std::uint64_t client) : client_(client) {}

  std::uint64_t client() const { return client_; }
  // A block of `count` ranges of an input begins at `at`, which lies before `input_end`; its
  // ranges follow through add().
  void begin_block(std::uint64_t count, const std::uint8_t* at, const std::uint8_t* input_end);
  void add(std::uint64_t clock, std::uint64_t length);
  bool empty() const { return ranges_.empty() && blocks_.empty(); }

  // Writes client, range count and ranges; nothing when every range was empty.
  void write(Writer& out);

 private:
  struct Range {
    std::uint64_t clock;
    std::uint64_t length;
  };
  struct Block {
    const std::uint8_t* at;
    const std::uint8_t* end;
    std::uint64_t count;
    bool sorted;
  };

  std::uint64_t client_;
  std::vector<Range> ranges_;
  std::vector<Block> blocks_;
  Block* current_ = nullptr;  // the large block being read, if any
  std::uint64_t last_clock_ = 0;
};

}  // namespace qv::crdt
