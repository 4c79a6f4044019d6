// The refresh token's place in the operating system's key store: one "user" key in the kernel's
// user keyring, described "<service>:refresh-token" (service = CloudState::key_service). The
// user keyring is linked into the session keyring first, since inside a fresh session keyring
// the keys of the user keyring can otherwise be found but not read.
//
// Thread rules: plain blocking calls (a few system calls each), callable from any thread. The
// token is never written anywhere else, and never logged.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "cloud/cloud_state.h"

namespace qv {

// The key store entry of the refresh token. The kernel's key store needs nothing opened, so
// making the entry cannot fail; failures show when the entry is used.
struct KeyStoreEntry {
  std::string description;
};
KeyStoreEntry refresh_token_entry(const CloudState& state);

// The stored token; none when there is none, when it is empty, or when the key store fails.
std::optional<std::string> load_refresh_token(const CloudState& state);

// Stores `token` in place of any earlier one. When the key store refuses, one diagnostic line
// goes to standard error and nothing else happens.
void save_refresh_token(const CloudState& state, std::string_view token);

// Removes the entry; every failure (a missing entry included) is ignored.
void delete_refresh_token(const CloudState& state);

}  // namespace qv
