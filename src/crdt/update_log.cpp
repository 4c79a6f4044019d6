/*
 * Splits and builds logs of records, each four little-endian length bytes followed by that many
 * bytes. Splitting returns views into the log and fails on any record cut short. For example, 03
 * 00 00 00 then "abc" is one record, and an empty log gives none.
 */
#include "crdt/update_log.h"

#include <cstdint>

namespace qv::crdt {

Result<std::vector<std::string_view>> split_update_log(std::string_view log) {
  std::vector<std::string_view> records;
  std::size_t pos = 0;
  while (pos < log.size()) {
    if (log.size() - pos < 4) return Error{"update log: truncated length"};
    std::uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
      n |= std::uint32_t{static_cast<unsigned char>(log[pos + i])} << (8 * i);
    pos += 4;
    if (log.size() - pos < n) return Error{"update log: record runs past the end"};
    records.push_back(log.substr(pos, n));
    pos += n;
  }
  return records;
}

void append_log_record(std::string& log, std::string_view update) {
  auto n = static_cast<std::uint32_t>(update.size());
  for (int i = 0; i < 4; ++i) log.push_back(static_cast<char>((n >> (8 * i)) & 0xFF));
  log.append(update);
}

}  // namespace qv::crdt
