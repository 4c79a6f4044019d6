#include "lib/command_args.h"

#include <limits>

namespace qv {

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
  std::shared_ptr<Channel> channel = call_.channel(*value);
  if (!channel) return invalid(key, "expected a channel");
  return channel;
}

Result<UploadRequest> CommandArgs::upload_request(std::string_view key) const {
  const Json* value = member(key);
  if (!value) return invalid(key, "missing required argument");
  if (!value->is_object()) return invalid(key, "expected an upload request");
  UploadRequest request;

  auto ids = value->find("ids");
  if (ids == value->end()) return invalid(key, "missing member `ids`");
  if (!ids->is_array()) return invalid(key, "`ids` must be a list of text");
  for (const Json& id : *ids) {
    if (!id.is_string()) return invalid(key, "`ids` must be a list of text");
    request.ids.push_back(id.get<std::string>());
  }

  auto keep = value->find("keepAuto");
  if (keep != value->end() && !keep->is_null()) {
    // The parser keeps integers that fit 64 bits as integers; fractions and larger numbers
    // arrive as floating point and are refused.
    if (keep->is_number_unsigned()) {
      if (keep->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
        return invalid(key, "`keepAuto` must be a signed 64-bit integer");
      }
      request.keep_auto = int64_t(keep->get<uint64_t>());
    } else if (keep->is_number_integer()) {
      request.keep_auto = keep->get<int64_t>();
    } else {
      return invalid(key, "`keepAuto` must be a signed 64-bit integer");
    }
  }

  auto label = value->find("autoLabel");
  if (label == value->end()) return invalid(key, "missing member `autoLabel`");
  if (!label->is_string()) return invalid(key, "`autoLabel` must be text");
  request.auto_label = label->get<std::string>();
  return request;
}

}  // namespace qv
