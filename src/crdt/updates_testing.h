// Hand-made updates for the unit tests: structs are written field by field with the Writer, so a
// test states exactly which bytes an update holds. Test code only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "crdt/decoder.h"
#include "crdt/update.h"
#include "crdt/writer.h"

namespace qv::crdt::testing {

// String content is its byte length followed by the UTF-8 bytes.
inline std::string string_content(std::string_view utf8) {
  Writer w;
  w.var_string(utf8);
  return w.bytes();
}

// Deleted content carries only its unit count.
inline std::string deleted_content(std::uint64_t length) {
  Writer w;
  w.var_uint(length);
  return w.bytes();
}

// Any content of small integers.
inline std::string any_ints(const std::vector<int>& values) {
  // An element count, then each value as a kInteger tag followed by its signed varint.
  Writer w;
  w.var_uint(values.size());
  for (int v : values) {
    w.u8(static_cast<std::uint8_t>(AnyTag::kInteger));
    w.var_int(v);
  }
  return w.bytes();
}

// The content is taken already encoded. The root defaults to "t", and root and key are written
// only when neither origin is given.
struct ItemSpec {
  ItemSpec(ContentRef ref, std::string content, std::optional<Id> origin = std::nullopt,
           std::optional<Id> right_origin = std::nullopt, std::string root = "t",
           std::optional<std::string> key = std::nullopt)
      : ref(ref),
        content(std::move(content)),
        origin(origin),
        right_origin(right_origin),
        root(std::move(root)),
        key(std::move(key)) {}

  ContentRef ref;
  std::string content;  // encoded content, e.g. string_content("ab")
  std::optional<Id> origin;
  std::optional<Id> right_origin;
  std::string root;                // parent, written when neither origin is
  std::optional<std::string> key;  // map key, likewise
};

inline std::string item(const ItemSpec& s) {
  Writer w;
  // The content ref goes in the low five bits, with one flag bit per optional field present. The
  // key flag follows `key` alone, even when an origin keeps the key itself from being written.
  std::uint8_t info = static_cast<std::uint8_t>(s.ref);
  if (s.origin) info |= kHasOrigin;
  if (s.right_origin) info |= kHasRightOrigin;
  if (s.key) info |= kHasParentSub;
  w.u8(info);
  if (s.origin) {
    w.var_uint(s.origin->client);
    w.var_uint(s.origin->clock);
  }
  if (s.right_origin) {
    w.var_uint(s.right_origin->client);
    w.var_uint(s.right_origin->clock);
  }
  // This follows the same rule StructView reads by: the parent is written only when neither origin
  // is.
  if (!s.origin && !s.right_origin) {
    w.var_uint(1);
    w.var_string(s.root);
    if (s.key) w.var_string(*s.key);
  }
  w.raw(s.content);
  return w.bytes();
}

// A string item under the default root.
inline std::string string_item(std::string_view text, std::optional<Id> origin = std::nullopt,
                               std::optional<Id> right_origin = std::nullopt) {
  return item({ContentRef::kString, string_content(text), origin, right_origin});
}

// GC and Skip structs are a ref byte and a length, with no origins or content.
inline std::string gc_struct(std::uint64_t length) {
  Writer w;
  w.u8(static_cast<std::uint8_t>(ContentRef::kGC));
  w.var_uint(length);
  return w.bytes();
}

inline std::string skip_struct(std::uint64_t length) {
  Writer w;
  w.u8(static_cast<std::uint8_t>(ContentRef::kSkip));
  w.var_uint(length);
  return w.bytes();
}

// One client's already encoded structs, the first of them at `clock`.
struct Section {
  std::uint64_t client;
  std::uint64_t clock;
  std::vector<std::string> structs;
};

// Deleted ranges are written grouped by client in the order given.
inline std::string update(const std::vector<Section>& sections,
                          const std::vector<DeleteRange>& deletes = {}) {
  // Sections are written in the order given, each as struct count, client and first clock,
  // followed by the raw structs.
  Writer w;
  w.var_uint(sections.size());
  for (const Section& s : sections) {
    w.var_uint(s.structs.size());
    w.var_uint(s.client);
    w.var_uint(s.clock);
    for (const std::string& b : s.structs) w.raw(b);
  }
  std::vector<std::vector<DeleteRange>> by_client;
  for (const DeleteRange& d : deletes) {
    // Only neighbouring ranges of the same client share a group: ranges for clients 1, 2, 1 give
    // three groups, so a test controls the exact delete-set bytes.
    if (by_client.empty() || by_client.back().front().client != d.client) by_client.emplace_back();
    by_client.back().push_back(d);
  }
  w.var_uint(by_client.size());
  for (const auto& ranges : by_client) {
    w.var_uint(ranges.front().client);
    w.var_uint(ranges.size());
    for (const DeleteRange& d : ranges) {
      w.var_uint(d.clock);
      w.var_uint(d.length);
    }
  }
  return w.bytes();
}

// The payload of a string item as text.
inline std::string text_of(const StructView& s) {
  // For a string item the payload runs to the struct's end, so this gives the text without its
  // length.
  return std::string(reinterpret_cast<const char*>(s.payload),
                     static_cast<std::size_t>(s.end - s.payload));
}

}  // namespace qv::crdt::testing
