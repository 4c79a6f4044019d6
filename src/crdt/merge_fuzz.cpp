// libFuzzer target for the update decoder and the merge (scripts/fuzz-crdt builds and runs it
// with AddressSanitizer and UndefinedBehaviorSanitizer). The input is taken two ways:
// - as one update: validate and merge it; they must agree, and a merge's result must be a valid
//   update that merges into itself;
// - as an update log (update_log.h) of several updates: merge them in order and in reverse; a
//   merge must succeed exactly when every update is valid.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "crdt/crdt.h"
#include "crdt/update_log.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void check_result(const qv::Result<std::string>& merged, bool all_valid) {
  check(merged.ok() == all_valid);
  if (!merged.ok()) return;
  check(qv::crdt::validate_update(*merged).ok());
  auto again = qv::crdt::merge_updates({*merged});
  check(again.ok() && *again == *merged);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  check_result(qv::crdt::merge_updates({input}), qv::crdt::validate_update(input).ok());

  auto log = qv::crdt::split_update_log(input);
  if (!log.ok() || log->empty()) return 0;
  bool all_valid = true;
  for (std::string_view u : *log) all_valid = all_valid && qv::crdt::validate_update(u).ok();
  check_result(qv::crdt::merge_updates(*log), all_valid);
  std::vector<std::string_view> reversed(log->rbegin(), log->rend());
  check_result(qv::crdt::merge_updates(reversed), all_valid);
  return 0;
}
