// ApiResponse: the one answer shape of the local API and the account proxy: an HTTP-like status
// (0 only for an unreachable account service) and a JSON body. Failures carry the error
// envelope {"error": {"code", "message"}} as their body.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "util/json.h"

namespace qv {

struct ApiResponse {
  uint16_t status = 200;
  Json data;
};

// {"status": status, "data": {"error": {"code": code, "message": message}}}.
ApiResponse error_response(uint16_t status, std::string_view code, std::string_view message);

// Writes the member "status" with its decimal value, as the first member of a record being
// written into `out` (which already holds the record's opening "{").
void write_status_field(std::string& out, uint16_t status);

// {"status":N,"data":…}: status first, data second, compact.
std::string serialize_api_response(const ApiResponse& response);

}  // namespace qv
