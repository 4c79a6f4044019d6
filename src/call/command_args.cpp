/*
 * Reads members of the call's arguments object: each accessor finds the member through member()
 * and builds its error through invalid(). An arguments value that is not an object therefore reads
 * as every argument missing.
 */
#include "call/command_args.h"

namespace qv {

// Null both when the arguments are not an object and when the key is absent, so the two cases give
// the same error.
const Json* CommandArgs::member(std::string_view key) const {
  const Json& args = call_.args();
  if (!args.is_object()) return nullptr;
  auto it = args.find(key);
  return it == args.end() ? nullptr : &*it;
}

Error CommandArgs::invalid(std::string_view key, std::string_view why) const {
  return Error{"invalid argument `" + std::string(key) + "` for command `" + call_.name() +
               "`: " + std::string(why)};
}

Result<std::string> CommandArgs::text(std::string_view key) const {
  const Json* value = member(key);
  if (!value) return invalid(key, "missing required argument");
  if (!value->is_string()) return invalid(key, "expected text");
  return value->get<std::string>();
}

Json CommandArgs::optional_json(std::string_view key) const {
  const Json* value = member(key);
  return value ? *value : Json();
}

Result<Json> CommandArgs::json(std::string_view key) const {
  const Json* value = member(key);
  if (!value) return invalid(key, "missing required argument");
  return *value;
}

Result<std::shared_ptr<Channel>> CommandArgs::channel(std::string_view key) const {
  const Json* value = member(key);
  if (!value) return invalid(key, "missing required argument");
  // A present member that names no channel, such as {"__channel": "x"}, is reported as the wrong
  // kind, not as missing.
  std::shared_ptr<Channel> channel = call_.channel(*value);
  if (!channel) return invalid(key, "expected a channel");
  return channel;
}

}  // namespace qv
