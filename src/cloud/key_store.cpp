#include "cloud/key_store.h"

#include <keyutils.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

constexpr const char* kKeyType = "user";

// The key of the entry in the user keyring, or -1 when there is none.
key_serial_t find_key(const KeyStoreEntry& entry) {
  return static_cast<key_serial_t>(
      keyctl_search(KEY_SPEC_USER_KEYRING, kKeyType, entry.description.c_str(), 0));
}

}  // namespace

KeyStoreEntry refresh_token_entry(const CloudState& state) {
  // Already linked is fine; a failure here shows up as a failed read or write below.
  keyctl_link(KEY_SPEC_USER_KEYRING, KEY_SPEC_SESSION_KEYRING);
  return KeyStoreEntry{state.key_service + ":refresh-token"};
}

std::optional<std::string> load_refresh_token(const CloudState& state) {
  KeyStoreEntry entry = refresh_token_entry(state);
  key_serial_t key = find_key(entry);
  if (key < 0) return std::nullopt;
  void* buffer = nullptr;
  long length = keyctl_read_alloc(key, &buffer);
  if (length < 0) return std::nullopt;
  std::string token(static_cast<const char*>(buffer), static_cast<std::size_t>(length));
  // The buffer held a secret: clear it before it goes back to the allocator.
  explicit_bzero(buffer, static_cast<std::size_t>(length));
  std::free(buffer);
  if (token.empty()) return std::nullopt;
  return token;
}

void save_refresh_token(const CloudState& state, std::string_view token) {
  KeyStoreEntry entry = refresh_token_entry(state);
  // add_key replaces the payload of an existing key with the same description.
  key_serial_t key = add_key(kKeyType, entry.description.c_str(), token.data(), token.size(),
                             KEY_SPEC_USER_KEYRING);
  if (key < 0) {
    std::string line = "[docs-desktop] could not save the session to the OS keychain: ";
    line += std::strerror(errno);
    line += "\n";
    std::fputs(line.c_str(), stderr);
  }
}

void delete_refresh_token(const CloudState& state) {
  KeyStoreEntry entry = refresh_token_entry(state);
  key_serial_t key = find_key(entry);
  if (key < 0) return;
  if (keyctl_invalidate(key) < 0) keyctl_unlink(key, KEY_SPEC_USER_KEYRING);
}

}  // namespace qv
