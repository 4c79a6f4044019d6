/*
 * Turns posted text into a CommandMessage, taking the id and key before any check that can refuse,
 * so every refusal is answered under the call's id.
 */
#include "call/command_message.h"

#include <algorithm>

namespace qv {

std::optional<CommandMessage> read_command_message(std::string_view text) {
  JsonReading reading = read_json(text);
  if (!reading.value || !reading.value->is_object()) return std::nullopt;
  // When the id itself was cut for depth there is no id to answer under, so nothing is returned.
  if (std::ranges::find(reading.cut, "id") != reading.cut.end()) return std::nullopt;
  Json& value = *reading.value;

  CommandMessage message;
  if (auto id = value.find("id"); id != value.end())
    message.id_json = dump_json(*id);
  else
    message.id_json = "null";
  if (auto key = value.find("key"); key != value.end() && key->is_string())
    message.key = key->get<std::string>();
  // Any other member cut for depth refuses the call, after the id and key have been taken.
  if (!reading.cut.empty()) {
    message.refusal =
        "invalid call: nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
    return message;
  }
  auto cmd = value.find("cmd");
  if (cmd == value.end() || !cmd->is_string()) {
    message.refusal = "invalid call: `cmd` is not a string";
    return message;
  }
  message.cmd = cmd->get<std::string>();
  if (auto args = value.find("args"); args != value.end())
    message.args = std::move(*args);
  else
    message.args = Json::object();
  return message;
}

}  // namespace qv
