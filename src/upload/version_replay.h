// Which saved versions an upload recreates in the account, in which order, and under which name.
//
// Thread rules: pure functions, except that version times are shown in the computer's current
// local time zone (the TZ environment or the system setting); safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records.h"

namespace qv {

inline constexpr std::string_view kWhenPlaceholder = "{{when}}";
inline constexpr std::size_t kMaxVersionLabelChars = 100;

// From a newest-first list: every named version and the `keep_auto` newest automatic ones (all
// of them when none; a negative count keeps none), oldest first. Versions with equal times come
// out in the reverse of their list order.
std::vector<Version> choose_versions(const std::vector<Version>& newest_first,
                                     std::optional<int64_t> keep_auto);

// "%Y-%m-%d %H:%M" of an RFC 3339 time in the local time zone, with a four-digit year; the text
// unchanged when it is not such a time.
std::string local_minute(std::string_view rfc3339);

// The name the account copy of `version` gets: its own name when it has a non-empty one (whole);
// otherwise `auto_label` with every "{{when}}" replaced by local_minute of its time, cut to its
// first 100 characters.
std::string version_name(const Version& version, std::string_view auto_label);

}  // namespace qv
