/*
 * Parses the sync_upload request argument into an UploadRequest. Members are checked in the order
 * ids, keepAuto, autoLabel, and the first problem becomes the call's argument error; members the
 * code does not look up are ignored.
 */
#include "upload/upload_request.h"

#include <limits>

namespace qv {

Result<UploadRequest> read_upload_request(const CommandArgs& args, std::string_view key) {
  QV_TRY_ASSIGN(Json value, args.json(key));
  if (!value.is_object()) return args.invalid(key, "expected an upload request");
  UploadRequest request;

  auto ids = value.find("ids");
  if (ids == value.end()) return args.invalid(key, "missing member `ids`");
  if (!ids->is_array()) return args.invalid(key, "`ids` must be a list of text");
  // One non-text entry rejects the whole list; an empty list is accepted.
  for (const Json& id : *ids) {
    if (!id.is_string()) return args.invalid(key, "`ids` must be a list of text");
    request.ids.push_back(id.get<std::string>());
  }

  auto keep = value.find("keepAuto");
  // An explicit null is treated like an absent member, leaving keep_auto unset so every automatic
  // version is replayed.
  if (keep != value.end() && !keep->is_null()) {
    // The parser keeps integers that fit 64 bits as integers; fractions and larger numbers
    // arrive as floating point and are refused.
    if (keep->is_number_unsigned()) {
      // Unsigned values above INT64_MAX, such as 9223372036854775808, are refused instead of
      // converting to a negative count.
      if (keep->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
        return args.invalid(key, "`keepAuto` must be a signed 64-bit integer");
      }
      request.keep_auto = int64_t(keep->get<uint64_t>());
    } else if (keep->is_number_integer()) {
      request.keep_auto = keep->get<int64_t>();
    } else {
      return args.invalid(key, "`keepAuto` must be a signed 64-bit integer");
    }
  }

  auto label = value.find("autoLabel");
  if (label == value.end()) return args.invalid(key, "missing member `autoLabel`");
  if (!label->is_string()) return args.invalid(key, "`autoLabel` must be text");
  request.auto_label = label->get<std::string>();
  return request;
}

}  // namespace qv
