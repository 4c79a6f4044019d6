/*
 * Records and reads, per account, when the upload offer was last declined, in one kv row whose key
 * both functions derive from the cached account id; without an id neither touches the store.
 */
#include "upload/decline.h"

#include "cloud/session.h"
#include "store/kv.h"
#include "util/timestamp.h"

namespace qv {

std::optional<std::string> sync_declined_key(CloudState& cloud) {
  std::optional<std::string> account = cached_account_id(cloud);
  if (!account) return std::nullopt;
  return "sync_declined:" + *account;
}

Status decline_upload(Store& store, CloudState& cloud) {
  std::optional<std::string> key = sync_declined_key(cloud);
  if (!key) return Error{"NOT_SIGNED_IN"};
  return kv_set(store, *key, now_timestamp());
}

std::optional<std::string> declined_at(Store& store, CloudState& cloud) {
  std::optional<std::string> key = sync_declined_key(cloud);
  if (!key) return std::nullopt;
  return kv_get(store, *key);
}

}  // namespace qv
