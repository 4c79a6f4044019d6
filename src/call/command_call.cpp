/*
 * Reads a channel number: only an object whose one member is an integer "__channel" gives one.
 */
#include "call/command_call.h"

namespace qv {

std::optional<int64_t> channel_number(const Json& argument) {
  if (!argument.is_object() || argument.size() != 1) return std::nullopt;
  auto it = argument.find("__channel");
  if (it == argument.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<int64_t>();
}

}  // namespace qv
