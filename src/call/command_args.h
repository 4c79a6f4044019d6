// CommandArgs: reads one command call's named arguments by kind. A missing or wrongly typed
// argument comes back as the argument error that rejects the call; its text names the argument
// and the command, never the argument's value (arguments carry passwords).
//
// Thread rules: used on the thread that runs the command, for one call at a time.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "call/command_call.h"
#include "util/json.h"
#include "util/result.h"

namespace qv {

class CommandArgs {
 public:
  explicit CommandArgs(CommandCall& call) : call_(call) {}

  // A JSON string; required.
  Result<std::string> text(std::string_view key) const;
  // Any JSON value; an absent member and null both give null (no value). Never fails.
  Json optional_json(std::string_view key) const;
  // Any JSON value, null included; the member must be present.
  Result<Json> json(std::string_view key) const;
  // The page's channel object for this call ({"__channel": N}); required.
  Result<std::shared_ptr<Channel>> channel(std::string_view key) const;

  // The argument error for `key`, for readers of arguments of their own kind (the upload
  // request): "invalid argument `key` for command `name`: why".
  Error invalid(std::string_view key, std::string_view why) const;

 private:
  const Json* member(std::string_view key) const;

  CommandCall& call_;
};

}  // namespace qv
