// The two JSON shapes of the program, decided in one place:
//  - Json: free-form values (answer bodies, error bodies, request bodies, content JSON). Its
//    object map is a std::map over std::string, so keys are written in ascending byte order at
//    every level, whatever order they were added in.
//  - Record: answers and events with fixed members (SyncEvent, the upload plan, the restore
//    answer, `local_info`, the stream relay's events, ...), written in the order their members
//    were first set.
// The two answers whose status must come first, ApiResponse (serialize_api_response) and
// StreamAnswer (stream_answer_json), are written field by field, their free-form parts as Json.
//
// Every JSON text the program reads (page messages, harness lines, service answers, stored
// content) is read here, under one nesting limit checked while the text is parsed: writing and
// copying a value recurse once per level, so a value nested deeper than the limit is never
// built. Documents nest far less (a list inside a list inside a table cell costs a handful of
// levels).
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

using Json = nlohmann::json;
using Record = nlohmann::ordered_json;

// Arrays and objects nested deeper than this are refused; the top-level value is level 1.
inline constexpr int kMaxJsonDepth = 1000;

// Compact JSON text: no white space, standard escapes, other characters as UTF-8. Text that is not
// valid UTF-8 (which no caller should hand in) is written with U+FFFD rather than throwing.
std::string dump_json(const Json& value);
std::string dump_json(const Record& value);

// What read_json found in a text.
struct JsonReading {
  std::optional<Json> value;  // none when the text is not one JSON value
  // The top-level object's members that were left out for nesting deeper than kMaxJsonDepth;
  // "" when the cut was not inside a member of a top-level object.
  std::vector<std::string> cut;
};

// Reads JSON text from outside the program, forgiving what a page's own text encoding forgives:
// bytes that are not UTF-8 and escaped lone surrogates ("\ud800") are read as U+FFFD. Whatever
// nests deeper than kMaxJsonDepth is left out and named in `cut`, so that a caller can still
// read the members that were whole.
JsonReading read_json(std::string_view text);

// Parses JSON text as read_json does; none when it is not one valid JSON value or nests deeper
// than kMaxJsonDepth.
std::optional<Json> parse_json(std::string_view text);

}  // namespace qv
