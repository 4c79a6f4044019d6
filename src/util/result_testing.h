// Test assertions for Result and Status values that print the error of a failed one:
//   ASSERT_QV_OK(open_store(path));  // "open_store(path) failed: unable to open database file"
#pragma once

#include <gtest/gtest.h>

namespace qv::testing {

template <class R>
::testing::AssertionResult IsOk(const char* text, const R& result) {
  if (result.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << text << " failed: " << result.error().message;
}

}  // namespace qv::testing

#define EXPECT_QV_OK(result) EXPECT_PRED_FORMAT1(::qv::testing::IsOk, result)
#define ASSERT_QV_OK(result) ASSERT_PRED_FORMAT1(::qv::testing::IsOk, result)
