/*
 * Builds the local API's answers and writes them as text: error_response wraps a code and message
 * in the error envelope, and serialize_api_response writes the status (through write_status_field)
 * before the compact data.
 */
#include "answer/api_response.h"

namespace qv {

ApiResponse error_response(uint16_t status, std::string_view code, std::string_view message) {
  Json error = Json::object();
  error["code"] = std::string(code);
  error["message"] = std::string(message);
  Json data = Json::object();
  data["error"] = std::move(error);
  return ApiResponse{status, std::move(data)};
}

void write_status_field(std::string& out, uint16_t status) {
  out += "\"status\":";
  out += std::to_string(status);
}

std::string serialize_api_response(const ApiResponse& response) {
  std::string out = "{";
  write_status_field(out, response.status);
  out += ",\"data\":";
  out += dump_json(response.data);
  out += "}";
  return out;
}

}  // namespace qv
