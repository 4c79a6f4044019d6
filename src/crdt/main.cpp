// qv-crdt-merge: merges updates read from standard input, for the differential tests against the
// page's Yjs.
//
//   qv-crdt-merge          standard input is an update log (update_log.h); writes the merge of
//                          its updates, in order, to standard output, or the merge's message to
//                          standard error with exit status 1.
//   qv-crdt-merge --each   standard input is a log whose records are update logs (one merge
//                          each); writes a log of results, each a status byte (0: the merged
//                          update follows, 1: the failure's message follows).
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "crdt/crdt.h"
#include "crdt/update_log.h"

namespace {

qv::Result<std::string> merge_log(std::string_view log) {
  QV_TRY_ASSIGN(auto updates, qv::crdt::split_update_log(log));
  return qv::crdt::merge_updates(updates);
}

bool write_all(std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool each = argc == 2 && std::string_view(argv[1]) == "--each";
  if (argc > 1 && !each) {
    std::cerr << "usage: qv-crdt-merge [--each] < input\n";
    return 2;
  }
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  if (!each) {
    auto merged = merge_log(input);
    if (!merged.ok()) {
      std::cerr << merged.error().message << "\n";
      return 1;
    }
    return write_all(*merged) ? 0 : 1;
  }
  auto logs = qv::crdt::split_update_log(input);
  if (!logs.ok()) {
    std::cerr << logs.error().message << "\n";
    return 1;
  }
  std::string results;
  for (std::string_view log : *logs) {
    auto merged = merge_log(log);
    std::string record = merged.ok() ? '\0' + *merged : '\1' + merged.error().message;
    qv::crdt::append_log_record(results, record);
  }
  return write_all(results) ? 0 : 1;
}
