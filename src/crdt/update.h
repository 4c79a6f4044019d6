// The parts of an update (Yjs update encoding v1) as the merge sees them: structs that lie in the
// update's bytes, described by where their fields start so that they can be copied or cut without
// building the values they hold. FORMAT.md beside this file describes the encoding.
//
// A StructView borrows the bytes of the update it was read from. Plain values; any thread.
#pragma once

#include <cstdint>

namespace qv::crdt {

// Low five bits of a struct's info byte.
enum class ContentRef : std::uint8_t {
  kGC = 0,
  kDeleted = 1,
  kJson = 2,
  kBinary = 3,
  kString = 4,
  kEmbed = 5,
  kFormat = 6,
  kType = 7,
  kAny = 8,
  kDoc = 9,
  kSkip = 10,
};

// High bits of an item's info byte: which optional fields follow it.
inline constexpr std::uint8_t kHasOrigin = 0x80;
inline constexpr std::uint8_t kHasRightOrigin = 0x40;
inline constexpr std::uint8_t kHasParentSub = 0x20;
inline constexpr std::uint8_t kContentRefMask = 0x1F;

// Type refs of ContentType; an XmlElement and an XmlHook carry a name after the ref.
enum class TypeRef : std::uint8_t {
  kArray = 0,
  kMap = 1,
  kText = 2,
  kXmlElement = 3,
  kXmlFragment = 4,
  kXmlHook = 5,
  kXmlText = 6,
};

struct Id {
  std::uint64_t client = 0;
  std::uint64_t clock = 0;
  friend bool operator==(const Id&, const Id&) = default;
};

struct StructView {
  ContentRef ref = ContentRef::kGC;
  std::uint8_t info = 0;
  Id id;                     // of the first unit
  std::uint64_t length = 0;  // in clock units (UTF-16 code units for strings)

  // Item fields. Origin and right origin are present when the info byte says so; the parent
  // (a root type's name or a type item's id, then the map key if any) is written only when
  // neither is present.
  Id origin;
  Id right_origin;
  bool has_parent = false;

  const std::uint8_t* begin = nullptr;    // the info byte
  const std::uint8_t* content = nullptr;  // first byte of the content
  // For strings, JSON and any content: first byte after the leading byte length or count.
  const std::uint8_t* payload = nullptr;
  const std::uint8_t* end = nullptr;  // one past the struct

  bool is_item() const { return ref != ContentRef::kGC && ref != ContentRef::kSkip; }
  bool has_origin() const { return (info & kHasOrigin) != 0; }
  bool has_right_origin() const { return (info & kHasRightOrigin) != 0; }
};

}  // namespace qv::crdt
