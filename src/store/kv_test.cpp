/*
 * Runs the kv functions against a real store that each test opens in a fresh temporary directory.
 * The tests cover missing keys, overwrites, empty values, keys that look like SQL, and injected
 * step failures.
 */
#include "store/kv.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "util/result_testing.h"

namespace qv {
namespace {

class KvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX suffix in place, so pattern then holds the path of the created
    // directory.
    char pattern[] = "/tmp/qv-kv-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    auto opened = open_store(dir + "/docs.sqlite3");
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    store = *opened;
  }
  void TearDown() override {
    // This test's reference to the store is dropped before the directory holding its file is
    // removed.
    store.reset();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
  std::shared_ptr<Store> store;
};

TEST_F(KvTest, MissingKeyReadsAsNone) { EXPECT_EQ(kv_get(*store, "cached_user"), std::nullopt); }

TEST_F(KvTest, SettingAgainKeepsOneRowWithTheLatestValue) {
  ASSERT_QV_OK(kv_set(*store, "cached_user", "{\"id\":\"a\"}"));
  ASSERT_QV_OK(kv_set(*store, "cached_user", "null"));
  ASSERT_QV_OK(kv_set(*store, "sync_declined:a", ""));
  EXPECT_EQ(kv_get(*store, "cached_user"), "null");
  EXPECT_EQ(kv_get(*store, "sync_declined:a"), "");  // an empty value is a value
  // Counts the rows directly to show that the second set updated the existing row instead of
  // adding another row with the same key.
  auto locked = store->lock();
  auto count = Statement::prepare(locked.conn(), "SELECT COUNT(*) FROM kv WHERE key = ?1");
  ASSERT_QV_OK(count);
  ASSERT_QV_OK(count->bind_all("cached_user"));
  ASSERT_TRUE(*count->step());
  EXPECT_EQ(count->column_int64(0), 1);
}

TEST_F(KvTest, KeysAreDataNotSql) {
  const std::string key = "x'); DROP TABLE kv; --";
  ASSERT_QV_OK(kv_set(*store, key, "v"));
  EXPECT_EQ(kv_get(*store, key), "v");
  EXPECT_EQ(kv_get(*store, "x"), std::nullopt);
}

TEST_F(KvTest, StoreFailuresReadAsNoneAndAreReportedOnWrite) {
  ASSERT_QV_OK(kv_set(*store, "k", "v"));
  // fail_nth_step(1) makes the next step fail, so the read reports none although the row exists.
  // The failed write then leaves the old value "v" in place.
  store->lock()->fail_nth_step(1);
  EXPECT_EQ(kv_get(*store, "k"), std::nullopt);
  store->lock()->fail_nth_step(1);
  Status written = kv_set(*store, "k", "w");
  EXPECT_FALSE(written.ok());
  EXPECT_EQ(kv_get(*store, "k"), "v");
}

}  // namespace
}  // namespace qv
