// The update log: a plain file format for handing lists of updates between programs (the merge
// tool, the benchmark, the differential tests). Each record is a 32-bit little-endian byte
// length followed by that many bytes. Pure functions; any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace qv::crdt {

// The records of a log, borrowing its bytes; fails when a record runs past the end.
Result<std::vector<std::string_view>> split_update_log(std::string_view log);

void append_log_record(std::string& log, std::string_view update);

}  // namespace qv::crdt
