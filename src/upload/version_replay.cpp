/*
 * Picks which stored versions to replay and what each is called. choose_versions takes versions
 * newest first, keeps every named version and, when a limit is given, only that many of the newest
 * auto versions, then returns them oldest first. version_name uses a non-empty stored name, or
 * else fills the placeholder in the auto label with the creation minute in the current local zone.
 */
#include "upload/version_replay.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

#include "util/text.h"
#include "util/timestamp.h"

namespace qv {
namespace {

// Occurrences are found left to right in `text` only, never inside what replaced an earlier one.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  std::size_t pos = 0;
  for (std::size_t hit; (hit = text.find(from, pos)) != std::string_view::npos;
       pos = hit + from.size()) {
    out.append(text.substr(pos, hit - pos));
    out.append(to);
  }
  out.append(text.substr(pos));
  return out;
}

}  // namespace

std::vector<Version> choose_versions(const std::vector<Version>& newest_first,
                                     std::optional<int64_t> keep_auto) {
  // A negative limit counts as zero, so every auto version is dropped; with no limit, all versions
  // are kept.
  const int64_t keep = keep_auto ? std::max<int64_t>(*keep_auto, 0) : 0;
  int64_t kept_auto = 0;
  std::vector<Version> chosen;
  for (const Version& v : newest_first) {
    if (v.is_auto && keep_auto) {
      if (kept_auto >= keep) continue;
      ++kept_auto;
    }
    chosen.push_back(v);
  }
  // With newest-first auto A, auto B, named C and a limit of 1, B is skipped, leaving C then A.
  std::reverse(chosen.begin(), chosen.end());
  return chosen;
}

std::string local_minute(std::string_view rfc3339) {
  std::optional<ParsedTime> parsed = parse_rfc3339(rfc3339);
  // A timestamp that does not parse is used as it stands.
  if (!parsed) return std::string(rfc3339);
  const std::time_t seconds = static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(*parsed).time_since_epoch().count());
  // localtime_r need not look at TZ again; tzset makes it follow the zone as it is now.
  tzset();
  std::tm local{};
  if (!localtime_r(&seconds, &local)) return std::string(rfc3339);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

std::string version_name(const Version& version, std::string_view auto_label) {
  if (version.name && !version.name->empty()) return *version.name;
  std::string label = replace_all(auto_label, kWhenPlaceholder, local_minute(version.created_at));
  // The cut comes after the replacement, so the inserted time counts toward the limit.
  return std::string(cut_chars(label, kMaxVersionLabelChars));
}

}  // namespace qv
