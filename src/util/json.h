// The two JSON shapes of the program, decided in one place:
//  - Json: free-form values (answer bodies, error bodies, request bodies, content JSON). Its
//    object map is a std::map over std::string, so keys are written in ascending byte order at
//    every level, whatever order they were added in.
//  - Record: records with fixed fields (ApiResponse, StreamAnswer, SyncEvent, ...), written in
//    the order their fields are declared.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace qv {

using Json = nlohmann::json;
using Record = nlohmann::ordered_json;

// Compact JSON text: no white space, standard escapes, other characters as UTF-8. Text that is not
// valid UTF-8 (which no caller should hand in) is written with U+FFFD rather than throwing.
std::string dump_json(const Json& value);
std::string dump_json(const Record& value);

// Parses JSON text; none when it is not one valid JSON value.
std::optional<Json> parse_json(std::string_view text);

}  // namespace qv
