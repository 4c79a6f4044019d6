/*
 * Holds back the last GC run or item so that the next struct of the same client can extend it. The
 * held struct is written only when a struct that cannot join arrives, or on skip() or finish(). An
 * item is copied raw when nothing was joined or cut; otherwise flush rebuilds its header and
 * writes the joined content from content_, which is built only on the first join.
 */
#include "crdt/struct_writer.h"

#include "crdt/content_slice.h"

namespace qv::crdt {

namespace {

bool joinable_content(ContentRef ref) {
  return ref == ContentRef::kDeleted || ref == ContentRef::kJson || ref == ContentRef::kString ||
         ref == ContentRef::kAny;
}

bool has_elements(ContentRef ref) { return ref == ContentRef::kJson || ref == ContentRef::kAny; }

}  // namespace

// For example, a held item starting at clock 10 with no drop and 3 units held ends at 13, so the
// next struct continues it only if its origin is (client, 12).
bool StructWriter::continues_item(const StructView& s, std::uint64_t drop) const {
  if (held_ != Held::kItem || s.ref != first_.ref || !joinable_content(s.ref)) return false;
  // The unit before the first one written: inside `s` when its front is cut off.
  Id origin = drop > 0 ? Id{client_, s.id.clock + drop - 1} : s.origin;
  if (drop == 0 && !s.has_origin()) return false;
  std::uint64_t held_end = first_.id.clock + first_drop_ + length_;
  if (origin != Id{client_, held_end - 1}) return false;
  if (s.has_right_origin() != first_.has_right_origin()) return false;
  return !s.has_right_origin() || s.right_origin == first_.right_origin;
}

void StructWriter::start_joined_content() {
  content_.clear();
  append_payload(content_, first_, first_drop_);
  elements_ = first_.length - first_drop_;
  joined_ = true;
}

void StructWriter::put(const StructView& s, std::uint64_t drop) {
  std::uint64_t units = s.length - drop;
  if (s.ref == ContentRef::kGC) {
    if (held_ == Held::kGC) {
      length_ += units;
      return;
    }
    flush();
    held_ = Held::kGC;
    length_ = units;
    return;
  }
  if (continues_item(s, drop)) {
    // Deleted content is just its unit count, so joining only adds to length_ and needs no
    // payload.
    if (s.ref == ContentRef::kDeleted) {
      joined_ = true;  // a deleted item's content is its length
    } else {
      // The payload is copied only once a second struct joins, so a lone struct stays a raw copy.
      if (!joined_) start_joined_content();
      append_payload(content_, s, drop);
      elements_ += units;
    }
    length_ += units;
    return;
  }
  flush();
  held_ = Held::kItem;
  first_ = s;
  first_drop_ = drop;
  length_ = units;
  joined_ = false;
}

void StructWriter::skip(std::uint64_t length) {
  flush();
  out_.u8(static_cast<std::uint8_t>(ContentRef::kSkip));
  out_.var_uint(length);
  ++written_;
}

void StructWriter::flush() {
  if (held_ == Held::kNone) return;
  ++written_;
  if (held_ == Held::kGC) {
    out_.u8(static_cast<std::uint8_t>(ContentRef::kGC));
    out_.var_uint(length_);
    held_ = Held::kNone;
    return;
  }
  held_ = Held::kNone;
  if (!joined_ && first_drop_ == 0) {
    out_.raw(first_.begin, first_.end);  // one struct as it came
    return;
  }
  if (first_drop_ == 0) {
    out_.raw(first_.begin, first_.content);  // its info, origins and parent stay
  } else {
    // The front was cut off: the first unit now hangs off the unit before it, and the parent
    // follows from that origin.
    std::uint8_t info = static_cast<std::uint8_t>(first_.ref) | kHasOrigin |
                        (first_.info & kHasRightOrigin) |
                        (first_.has_parent ? first_.info & kHasParentSub : 0);
    out_.u8(info);
    out_.var_uint(client_);
    // The origin is the unit just before the first kept one, so a struct at clock 10 with 2 units
    // dropped gets origin (client, 11). Because the origin bit is set, no parent is written.
    out_.var_uint(first_.id.clock + first_drop_ - 1);
    if (first_.has_right_origin()) {
      out_.var_uint(first_.right_origin.client);
      out_.var_uint(first_.right_origin.clock);
    }
  }
  if (first_.ref == ContentRef::kDeleted) {
    out_.var_uint(length_);
    return;
  }
  // A struct whose front was cut but that joined nothing reaches here without content_ built.
  if (!joined_) start_joined_content();
  // String content is counted in payload bytes, and JSON and any content in elements.
  out_.var_uint(has_elements(first_.ref) ? elements_ : content_.size());
  out_.raw(content_);
}

// Nothing stays held after the flush, so a second call writes nothing more and returns the same
// count.
std::uint64_t StructWriter::finish() {
  flush();
  return written_;
}

}  // namespace qv::crdt
