// UploadRequest: the argument `request` of `sync_upload`: which local documents to upload and
// how their automatic versions are replayed. Read and checked from the call before the upload
// starts.
//
// Thread rules: a plain value; read_upload_request runs on the thread that runs the command.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "call/command_args.h"
#include "util/result.h"

namespace qv {

struct UploadRequest {
  std::vector<std::string> ids;      // processed in this order; duplicates are processed again
  std::optional<int64_t> keep_auto;  // none: replay every automatic version
  std::string auto_label;            // "{{when}}" is replaced by the version's time
};

// The argument `key` of the call: {ids: [text], keepAuto: optional signed 64-bit integer,
// autoLabel: text}; required. A missing or wrongly typed member is the call's argument error.
Result<UploadRequest> read_upload_request(const CommandArgs& args, std::string_view key);

}  // namespace qv
