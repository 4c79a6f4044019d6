// The upload of local documents into the signed-in account, one document after the other: create
// the account copy, send the whole CRDT state as one update, replay the chosen versions oldest
// first, set the current content, star it, and record the copy on the local row. A failing step
// fails its document only; a copy that was created but not filled is removed again, and when
// that fails too (or the create's answer never came) the copy stays recorded in the kv table
// until the next try of the document removes it: uploading the document again leaves one copy.
//
// Thread rules: runs as one runtime task, one request at a time. The Store lock is taken for each
// short read and for the final write, never across a request or a rate-limit wait.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "call/command_call.h"
#include "cloud/backoff.h"
#include "cloud/cloud_state.h"
#include "store/store.h"
#include "upload/upload_request.h"
#include "util/json.h"
#include "util/result.h"

namespace qv {

// The longest merged state an upload sends (inclusive), in bytes before base64.
inline constexpr std::size_t kMaxUploadStateBytes = 1048576;
inline constexpr std::string_view kUploadClientId = "desktop-upload";

struct UploadCounts {
  uint64_t uploaded = 0;  // documents that ended "docDone"
  uint64_t failed = 0;    // documents that ended "docFailed"
};

// Uploads `request.ids` in order, reporting SyncEvents on `events` and waiting out rate limits
// with `sleep`. Errors: "NOT_SIGNED_IN" before anything is done, or once the session the upload
// started in has ended (the rest is not uploaded); the store's text when a local row cannot
// record its account copy, which ends the whole upload there.
// `session`: the session the upload was asked for in (the current one when none is given).
Result<UploadCounts> upload_documents(Store& store, CloudState& cloud, const UploadRequest& request,
                                      Channel& events, const BackoffSleep& sleep,
                                      std::optional<std::uint64_t> session = std::nullopt);

// {"uploaded", "failed"} in that order.
std::string upload_counts_json(const UploadCounts& counts);

// The code of an error answer's data: the text at "/error/code" when it is a string (the empty
// text included), else "UPLOAD_FAILED".
std::string error_code_of(const Json& data);

// The stored content JSON as the account takes it: the parsed text when it is an object of
// "type" "doc", else the empty document {"content": [], "type": "doc"}.
Json normalize_doc_json(const std::optional<std::string>& content_json);

}  // namespace qv
