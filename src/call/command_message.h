// CommandMessage: one call as the page posts it and as qv-harness reads it from a line,
// {"id": <any>, "cmd": "<name>", "args": {…}}, read from text that comes from outside.
//
// Every message whose id can be read is answered: one that cannot be carried out (no command
// name, nesting deeper than the JSON limit) comes back with a refusal to reject it with, under
// its id. Only a message whose id cannot be read (not a JSON object, the id itself too deep) has
// no one to answer.
//
// Thread rules: pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "util/json.h"

namespace qv {

struct CommandMessage {
  std::string id_json;  // the call's id as JSON text ("null" when absent)
  std::string cmd;
  Json args;
  std::optional<std::string> key;  // the "key" member, when it is a string (see shell/bridge.h)
  // Set when the call is to be rejected with this text instead of carried out.
  std::optional<std::string> refusal;
};

// None when the text holds no readable id.
std::optional<CommandMessage> read_command_message(std::string_view text);

}  // namespace qv
