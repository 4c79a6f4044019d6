/*
 * Pins the exact text serialize_api_response writes: status before data, no spaces, quotes escaped
 * inside strings, a null body written as null, and object keys of the data sorted by byte order at
 * every depth.
 */
#include "answer/api_response.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ApiResponse, WritesStatusThenDataCompactly) {
  EXPECT_EQ(
      serialize_api_response(error_response(404, "NOT_FOUND", "Document not found")),
      R"({"status":404,"data":{"error":{"code":"NOT_FOUND","message":"Document not found"}}})");
  EXPECT_EQ(serialize_api_response(ApiResponse{204, nullptr}), R"({"status":204,"data":null})");
  EXPECT_EQ(
      serialize_api_response(
          error_response(400, "VALIDATION_ERROR", "contentJson.type must be \"doc\"")),
      R"({"status":400,"data":{"error":{"code":"VALIDATION_ERROR","message":"contentJson.type must be \"doc\""}}})");
}

// Byte order puts uppercase before lowercase, so "Zed" comes before "local", and "B" comes before
// "a" inside the nested object.
TEST(ApiResponse, FreeFormKeysInByteOrderAtEveryLevel) {
  Json data = Json::object();
  data["tier"] = 1;
  data["maxVersions"] = 2;
  data["local"] = Json{{"z", 1}, {"B", 2}, {"a", 3}};
  data["Zed"] = "é";
  EXPECT_EQ(
      serialize_api_response(ApiResponse{200, data}),
      R"({"status":200,"data":{"Zed":"é","local":{"B":2,"a":3,"z":1},"maxVersions":2,"tier":1}})");
}

}  // namespace
}  // namespace qv
