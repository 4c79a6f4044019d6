// The checks a request from the page passes before anything is sent to the account service: the
// path must lie under one of the few prefixes the page may reach, and the method must be an HTTP
// method token. Pure functions, callable from any thread.
#pragma once

#include <string_view>

namespace qv {

// True when the part of `path` before its first "?" is made only of ASCII letters, digits, "/",
// "-", "_" and ".", holds no "..", "//" or backslash, and is "/api/docs-hub" or lies under
// "/api/docs-hub/", or begins with "/api/service-chat/docs/turn" or "/users/me". The query is
// never looked at.
bool is_allowed_path(std::string_view path);

// True when `method` is a non-empty HTTP token (letters, digits and ! # $ % & ' * + - . ^ _ ` | ~).
bool is_method_token(std::string_view method);

}  // namespace qv
