// UploadRequest: the argument `request` of `sync_upload`, read and checked by the dispatcher
// before the command body sees it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qv {

struct UploadRequest {
  std::vector<std::string> ids;      // processed in this order; duplicates are processed again
  std::optional<int64_t> keep_auto;  // none: replay every automatic version
  std::string auto_label;            // "{{when}}" is replaced by the version's time
};

}  // namespace qv
