/*
 * Appends an item's content without its first units. Strings are walked over their UTF-8 bytes,
 * counting UTF-16 code units. JSON and any content are stepped over element by element with a
 * Reader. The remaining bytes up to the item's end are copied as they stand.
 */
#include "crdt/content_slice.h"

#include <string_view>

#include "crdt/reader.h"

namespace qv::crdt {

namespace {

const std::uint8_t* skip_utf16_units(const std::uint8_t* p, std::uint64_t drop, bool& split_pair) {
  std::uint64_t units = 0;
  while (units < drop) {
    std::uint8_t c = *p;
    if (c < 0x80) {
      p += 1;
    } else if (c < 0xE0) {
      p += 2;
    } else if (c < 0xF0) {
      p += 3;
    } else {
      p += 4;
      ++units;  // a scalar above U+FFFF is two code units
    }
    ++units;
  }
  // Dropping 2 units of "a😀" passes 'a' and the whole emoji, reaching 3 units, so the pair was
  // split and all of the emoji's bytes are skipped.
  split_pair = units > drop;
  return p;
}

}  // namespace

void append_payload(std::string& out, const StructView& item, std::uint64_t drop) {
  const std::uint8_t* from = item.payload;
  if (drop > 0) {
    if (item.ref == ContentRef::kString) {
      bool split_pair = false;
      from = skip_utf16_units(item.payload, drop, split_pair);
      if (split_pair) out.append("\xEF\xBF\xBD");
    } else {
      Reader r(std::string_view(reinterpret_cast<const char*>(item.payload),
                                static_cast<std::size_t>(item.end - item.payload)));
      for (std::uint64_t i = 0; i < drop; ++i) {
        if (item.ref == ContentRef::kJson) {
          r.var_string();
        } else {
          r.skip_any();
        }
      }
      from = r.position();
    }
  }
  out.append(reinterpret_cast<const char*>(from), static_cast<std::size_t>(item.end - from));
}

}  // namespace qv::crdt
