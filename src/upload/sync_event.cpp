/*
 * Renders the upload's progress events as JSON text; event() puts "type" first, and each builder
 * then adds its own fields after it.
 */
#include "upload/sync_event.h"

#include "util/json.h"

namespace qv {
namespace {

Record event(const char* type) {
  Record r;
  r["type"] = type;
  return r;
}

}  // namespace

std::string doc_started_event(const std::string& id, std::size_t index, std::size_t total) {
  Record r = event("docStarted");
  r["id"] = id;
  // index counts from 0, so the last of three documents reports index 2 with total 3.
  r["index"] = index;
  r["total"] = total;
  return dump_json(r);
}

std::string waiting_event(int seconds) {
  Record r = event("waiting");
  r["seconds"] = static_cast<unsigned>(seconds);
  return dump_json(r);
}

std::string doc_done_event(const std::string& id, const std::string& cloud_id) {
  Record r = event("docDone");
  r["id"] = id;
  r["cloudId"] = cloud_id;
  return dump_json(r);
}

std::string doc_failed_event(const std::string& id, const std::string& code) {
  Record r = event("docFailed");
  r["id"] = id;
  r["code"] = code;
  return dump_json(r);
}

}  // namespace qv
