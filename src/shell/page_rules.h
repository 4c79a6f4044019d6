// The rules that decide what the served page may do, kept free of GTK so they can be checked on
// their own:
//  - which document may use the bridge (only the app's own page, under app://localhost/);
//  - which addresses the opener may hand to the desktop (https with a host, or mailto);
//  - the policy header of served files, with the script hashes added to `script-src`.
//
// Thread rules: pure functions (the address parser is GLib's).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kAppOrigin = "app://localhost";

// True when `uri` is a document of the app itself: "app://localhost/…".
bool is_app_page(std::string_view uri);

// The address the opener launches for `address`, or none when it may not: the address parsed
// and written again (the scheme in lower case, a default port dropped, an empty path as "/"),
// which must be "https://" with a non-empty host, or "mailto:". Refused besides: text that is not
// UTF-8, or that holds a control character or white space, before or after it is written again,
// and an address whose written form reads back as another (an escaped "/" in the host); so the
// text launched is the text checked.
std::optional<std::string> opener_address(std::string_view address);

// True when the opener may open `address` (opener_address gives one).
bool opener_allows(std::string_view address);

// `policy` with each of `hashes` appended, in order, to the sources of its `script-src`.
std::string policy_with_script_hashes(std::string_view policy,
                                      std::span<const std::string_view> hashes);

}  // namespace qv
