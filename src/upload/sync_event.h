// SyncEvent: the upload's progress events on the page's channel, each a JSON object with "type"
// first and its other fields in the order given here.
#pragma once

#include <cstddef>
#include <string>

namespace qv {

// {"type": "docStarted", "id", "index" (from 0), "total"}
std::string doc_started_event(const std::string& id, std::size_t index, std::size_t total);
// {"type": "waiting", "seconds"}: a rate-limit wait is about to begin.
std::string waiting_event(int seconds);
// {"type": "docDone", "id", "cloudId"}
std::string doc_done_event(const std::string& id, const std::string& cloud_id);
// {"type": "docFailed", "id", "code"}
std::string doc_failed_event(const std::string& id, const std::string& code);

}  // namespace qv
