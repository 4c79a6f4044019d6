// Interim: the merge library is being written on its own branch; until it lands, merging
// several updates fails with a clear store error instead of answering a wrong state. Delete this
// file when the library's own sources arrive.
#include "crdt/crdt.h"

namespace qv::crdt {

Result<std::string> merge_updates(const std::vector<std::string_view>&) {
  return Error{"merging updates is not built yet"};
}

Status validate_update(std::string_view) { return ok_status(); }

}  // namespace qv::crdt
