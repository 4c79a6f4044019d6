// Timestamp: every stored or exchanged time, written as RFC 3339 UTC with exactly three digits
// of milliseconds and a "Z", 24 characters, so that text order is time order.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

using TimePoint = std::chrono::system_clock::time_point;

// "YYYY-MM-DDTHH:MM:SS.mmmZ"; the milliseconds are the fraction truncated to three digits.
std::string format_timestamp(TimePoint t);
std::string now_timestamp();

// A parsed time: microseconds reach every four-digit year, which nanoseconds (TimePoint) do not.
using ParsedTime = std::chrono::sys_time<std::chrono::microseconds>;

// Reads an RFC 3339 date-time ("T" or "t", any number of fraction digits, "Z", "z" or a
// numeric offset). None when the text is not one.
std::optional<ParsedTime> parse_rfc3339(std::string_view text);

}  // namespace qv
