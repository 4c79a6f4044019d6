// The rules that decide what the served page may do, kept free of GTK so they can be checked on
// their own:
//  - which document may use the bridge (only the app's own page, under app://localhost/);
//  - which addresses the opener may hand to the desktop (https with a host, or mailto);
//  - the policy header of served files, with the script hashes added to `script-src`.
//
// Thread rules: pure functions.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace qv {

inline constexpr std::string_view kAppOrigin = "app://localhost";

// True when `uri` is a document of the app itself: "app://localhost/…".
bool is_app_page(std::string_view uri);

// True when the opener may open `address`: "https://" with a non-empty host, or "mailto:"; the
// scheme compared without regard to case.
bool opener_allows(std::string_view address);

// `policy` with each of `hashes` appended, in order, to the sources of its `script-src`.
std::string policy_with_script_hashes(std::string_view policy,
                                      std::span<const std::string_view> hashes);

}  // namespace qv
