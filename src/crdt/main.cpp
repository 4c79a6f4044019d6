// qv-crdt-merge: reads an update log (update_log.h) on standard input and writes the merge of its
// updates, in order, to standard output. On bad input it writes the merge's message to standard
// error and exits with status 1. Used by the differential tests against the page's Yjs.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "crdt/crdt.h"
#include "crdt/update_log.h"

int main() {
  std::string log((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  auto updates = qv::crdt::split_update_log(log);
  if (!updates.ok()) {
    std::cerr << updates.error().message << "\n";
    return 1;
  }
  auto merged = qv::crdt::merge_updates(*updates);
  if (!merged.ok()) {
    std::cerr << merged.error().message << "\n";
    return 1;
  }
  std::fwrite(merged->data(), 1, merged->size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}
