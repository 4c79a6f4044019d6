/*
 * Reads Yjs v1 structs field by field and checks their contents as it goes. decode_update and
 * validate_update both run the shared scan_update template, with a visitor that either collects
 * every struct and delete range or ignores them. Errors are recorded in the Reader, so each step
 * tests r.ok() before checking what it read.
 */
#include "crdt/decoder.h"

#include <string>

#include "crdt/crdt.h"
#include "crdt/json_text.h"

namespace qv::crdt {

namespace {

void json_text(Reader& r) {
  std::string_view s = r.var_string();
  // The JSON check runs only after a successful read, so a cut-off string keeps its end-of-input
  // error instead of a JSON one.
  if (r.ok() && !is_json_text(s)) r.fail("invalid JSON text");
}

// Reads the content of an item; returns its length in clock units.
std::uint64_t read_content(Reader& r, ContentRef ref, StructView& out) {
  switch (ref) {
    case ContentRef::kDeleted:
      return r.var_uint();
    case ContentRef::kJson: {
      std::uint64_t count = r.var_uint();
      // payload points past the element count, at the first element, which is where append_payload
      // starts dropping from.
      out.payload = r.position();
      for (std::uint64_t i = 0; i < count && r.ok(); ++i) {
        std::string_view s = r.var_string();
        // Yjs writes an undefined element as the bare word.
        if (r.ok() && s != "undefined" && !is_json_text(s)) r.fail("invalid JSON text");
      }
      return count;
    }
    case ContentRef::kBinary:
      r.var_bytes();
      return 1;
    case ContentRef::kString: {
      std::string_view s = r.var_string();
      // Stepping back from the position by the string's size gives the start of its characters,
      // past the length prefix. The length is counted in UTF-16 units, so "a😀" counts 3.
      out.payload = r.position() - s.size();
      return utf16_length(s);
    }
    case ContentRef::kEmbed:
      json_text(r);
      return 1;
    case ContentRef::kFormat:
      r.var_string();
      json_text(r);
      return 1;
    case ContentRef::kType: {
      std::uint64_t type = r.var_uint();
      // Type refs run up to kXmlText, and only XmlElement and XmlHook carry a name after the ref.
      if (type > static_cast<std::uint64_t>(TypeRef::kXmlText)) {
        r.fail("unknown type ref " + std::to_string(type));
      } else if (type == static_cast<std::uint64_t>(TypeRef::kXmlElement) ||
                 type == static_cast<std::uint64_t>(TypeRef::kXmlHook)) {
        r.var_string();  // node or hook name
      }
      return 1;
    }
    case ContentRef::kAny: {
      std::uint64_t count = r.var_uint();
      out.payload = r.position();
      for (std::uint64_t i = 0; i < count && r.ok(); ++i) r.skip_any();
      return count;
    }
    case ContentRef::kDoc: {
      r.var_string();  // guid
      AnyTag options = r.skip_any();
      // Yjs reads properties of the options when it creates the sub-document.
      if (r.ok() && (options == AnyTag::kNull || options == AnyTag::kUndefined)) {
        r.fail("sub-document options missing");
      }
      return 1;
    }
    default:
      r.fail("unknown content ref " + std::to_string(static_cast<int>(ref)));
      return 0;
  }
}

}  // namespace

void read_struct(Reader& r, Id id, StructView& out) {
  out.begin = r.position();
  out.info = r.u8();
  out.id = id;
  out.ref = static_cast<ContentRef>(out.info & kContentRefMask);
  // These fields are reset because scan_update reuses one view for every struct of a section, and
  // only some branches set them.
  out.has_parent = false;
  out.payload = nullptr;
  if (out.ref == ContentRef::kGC || out.ref == ContentRef::kSkip) {
    out.content = r.position();
    out.length = r.var_uint();
  } else {
    // Each origin is a client followed by a clock.
    if (out.has_origin()) out.origin = Id{r.var_uint(), r.var_uint()};
    if (out.has_right_origin()) out.right_origin = Id{r.var_uint(), r.var_uint()};
    if (!out.has_origin() && !out.has_right_origin()) {
      out.has_parent = true;
      // With no origins the parent follows: a value of 1 introduces a root type's name, and any
      // other value a parent item's client and clock. A key follows when kHasParentSub is set.
      if (r.var_uint() == 1) {
        r.var_string();  // name of a root type
      } else {
        r.var_uint();  // id of the parent type's item
        r.var_uint();
      }
      if (out.info & kHasParentSub) r.var_string();
    }
    out.content = r.position();
    out.length = read_content(r, out.ref, out);
  }
  // This keeps the struct's last clock within kMaxSafeInteger: a GC of length kMaxSafeInteger - 5
  // at clock 10 fails.
  if (out.length > kMaxSafeInteger - id.clock) r.fail("clock out of range");
  out.end = r.position();
}

Result<DecodedUpdate> decode_update(std::string_view update) {
  struct Collect {
    DecodedUpdate& d;
    void section(std::uint64_t, std::uint64_t) {}
    void structure(const StructView& s) { d.structs.push_back(s); }
    void section_end() {}
    void deletion(std::uint64_t client, std::uint64_t clock, std::uint64_t length) {
      d.deletes.push_back(DeleteRange{client, clock, length});
    }
  };
  DecodedUpdate decoded;
  Collect collect{decoded};
  // On error the partly filled result is dropped, and only the error comes back.
  QV_TRY_STATUS(scan_update(update, collect));
  return decoded;
}

Status validate_update(std::string_view update) {
  struct Ignore {
    void section(std::uint64_t, std::uint64_t) {}
    void structure(const StructView&) {}
    void section_end() {}
    void deletion(std::uint64_t, std::uint64_t, std::uint64_t) {}
  };
  Ignore ignore;
  return scan_update(update, ignore);
}

}  // namespace qv::crdt
