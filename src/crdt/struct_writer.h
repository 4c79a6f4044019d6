// StructWriter: writes the structs of one client, in clock order, into an update being built,
// joining each struct with the one before it where Yjs would see one struct: GC after GC, and an
// item that continues the previous item (its origin is that item's last unit, it has the same
// right origin, and both hold deleted, JSON, string or any content). Joining keeps a merged state
// as small as the document it holds; splitting a joined item again gives the same items back.
//
// Used by one thread; the structs it is given must stay valid until finish().
#pragma once

#include <cstdint>
#include <string>

#include "crdt/update.h"
#include "crdt/writer.h"

namespace qv::crdt {

class StructWriter {
 public:
  StructWriter(Writer& out, std::uint64_t client) : out_(out), client_(client) {}

  // Writes `s` without its first `drop` units (drop < s.length). Its first written unit must
  // follow the last one written, unless a gap was written with skip().
  void put(const StructView& s, std::uint64_t drop);
  // Writes a Skip struct: `length` units of this client that the update does not hold.
  void skip(std::uint64_t length);
  // Writes what is still held back; returns the number of structs written.
  std::uint64_t finish();

 private:
  enum class Held { kNone, kGC, kItem };

  void flush();
  bool continues_item(const StructView& s, std::uint64_t drop) const;
  void start_joined_content();

  Writer& out_;
  std::uint64_t client_;
  std::uint64_t written_ = 0;

  // The struct held back because the next one may continue it.
  Held held_ = Held::kNone;
  std::uint64_t length_ = 0;  // units held
  StructView first_;          // for an item: the struct it starts with
  std::uint64_t first_drop_ = 0;
  bool joined_ = false;         // content_ holds the joined content's payload
  std::string content_;         // payload of a joined item
  std::uint64_t elements_ = 0;  // JSON or any elements in content_
};

}  // namespace qv::crdt
