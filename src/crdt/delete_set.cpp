/*
 * Merges one client's delete ranges from several inputs into one sorted list, joining ranges that
 * overlap or touch. begin_block must come before its block's add() calls, and it decides how the
 * block is kept: blocks of 16 ranges or fewer are copied, and larger ones are kept only as a
 * position in the input bytes. add() either copies a range or only checks that a large block's
 * clocks never go down. write() copies out the large blocks that turned out unsorted, sorts the
 * copied ranges, and merges every sorted source through a min-heap keyed on clock. It writes the
 * client and count last and inserts them in front of the ranges, because the count is known only
 * after joining.
 */
#include "crdt/delete_set.h"

#include <algorithm>
#include <functional>
#include <queue>
#include <string_view>

#include "crdt/reader.h"

namespace qv::crdt {

namespace {

// Blocks up to this size are copied: they are what single edits carry.
constexpr std::uint64_t kCopiedBlock = 16;

// Wraps the bytes from at up to end, so that write() can read a block's ranges again.
Reader reader_for(const std::uint8_t* at, const std::uint8_t* end) {
  return Reader(
      std::string_view(reinterpret_cast<const char*>(at), static_cast<std::size_t>(end - at)));
}

}  // namespace

void DeleteSetMerger::begin_block(std::uint64_t count, const std::uint8_t* at,
                                  const std::uint8_t* input_end) {
  // A small block leaves current_ null, so add() copies its ranges. A large one is taken as sorted
  // until add() sees a clock go down, and last_clock_ restarts at 0 so that a block's first range
  // can never mark it unsorted.
  current_ = nullptr;
  if (count > kCopiedBlock) {
    blocks_.push_back(Block{at, input_end, count, true});
    current_ = &blocks_.back();
    last_clock_ = 0;
  }
}

void DeleteSetMerger::add(std::uint64_t clock, std::uint64_t length) {
  if (current_ != nullptr) {
    // Only sortedness is tracked here; the block's ranges are not stored. Empty ranges are dropped
    // later, when the bytes are read again.
    if (clock < last_clock_) current_->sorted = false;
    last_clock_ = clock;
  } else if (length > 0) {
    ranges_.push_back(Range{clock, length});
  }
}

void DeleteSetMerger::write(Writer& out) {
  // Unsorted large blocks are copied out after all.
  std::vector<Block> sorted;
  for (const Block& b : blocks_) {
    if (b.sorted) {
      sorted.push_back(b);
      continue;
    }
    Reader r = reader_for(b.at, b.end);
    for (std::uint64_t i = 0; i < b.count; ++i) {
      std::uint64_t clock = r.var_uint();
      std::uint64_t length = r.var_uint();
      if (length > 0) ranges_.push_back(Range{clock, length});
    }
  }
  auto by_clock = [](const Range& a, const Range& b) { return a.clock < b.clock; };
  if (!std::is_sorted(ranges_.begin(), ranges_.end(), by_clock)) {
    std::sort(ranges_.begin(), ranges_.end(), by_clock);
  }

  // Every source is sorted now; take the lowest next range of all of them.
  struct Cursor {
    Range next;
    std::uint64_t left;  // ranges after `next`
    Reader reader;       // for a block
    std::size_t index;   // for ranges_
    bool block;
  };
  std::vector<Cursor> cursors;
  // Reads the source's next non-empty range into next and returns false once none is left. left
  // counts the ranges not yet read, so after a true return it counts those after next.
  auto advance = [&](Cursor& c) {
    while (c.left > 0) {
      --c.left;
      if (c.block) {
        c.next.clock = c.reader.var_uint();
        c.next.length = c.reader.var_uint();
      } else {
        c.next = ranges_[c.index++];
      }
      if (c.next.length > 0) return true;
    }
    return false;
  };
  for (const Block& b : sorted) {
    Cursor c{{}, b.count, reader_for(b.at, b.end), 0, true};
    if (advance(c)) cursors.push_back(std::move(c));
  }
  if (!ranges_.empty()) {
    Cursor c{{}, ranges_.size(), reader_for(nullptr, nullptr), 0, false};
    if (advance(c)) cursors.push_back(std::move(c));
  }
  // priority_queue keeps its greatest element on top, so comparing clocks with > puts the lowest
  // clock there. cursors is not resized after this, so the indices in the heap stay valid.
  auto later = [&](std::size_t a, std::size_t b) {
    return cursors[a].next.clock > cursors[b].next.clock;
  };
  std::priority_queue<std::size_t, std::vector<std::size_t>, decltype(later)> heap(later);
  for (std::size_t i = 0; i < cursors.size(); ++i) heap.push(i);

  // The ranges are written first and their client and count put in front of them.
  std::size_t start = out.size();
  std::uint64_t written = 0;
  bool open = false;
  Range run{};
  auto emit = [&] {
    out.var_uint(run.clock);
    out.var_uint(run.length);
    ++written;
  };
  while (!heap.empty()) {
    std::size_t i = heap.top();
    heap.pop();
    // next is copied before advance overwrites it with the cursor's following range.
    Range r = cursors[i].next;
    if (advance(cursors[i])) heap.push(i);
    // Run {0,3} and r {2,4} overlap (0+3 >= 2), giving length max(3, 2+4-0) = 6. Run {0,2} and r
    // {2,1} only touch (2 >= 2), giving length 3.
    if (open && run.clock + run.length >= r.clock) {
      run.length = std::max(run.length, r.clock + r.length - run.clock);
      continue;
    }
    if (open) emit();
    run = r;
    open = true;
  }
  // When no source held a non-empty range, nothing is written, not even the client.
  if (!open) return;
  emit();
  Writer head;
  head.var_uint(client_);
  head.var_uint(written);
  out.insert(start, head.bytes());
}

}  // namespace qv::crdt
