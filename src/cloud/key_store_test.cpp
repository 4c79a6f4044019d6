#include "cloud/key_store.h"

#include <gtest/gtest.h>
#include <keyutils.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cloud/cloud_testing.h"

namespace qv {
namespace {

class KeyStoreTest : public ::testing::Test {
 protected:
  KeyStoreTest() : state(make_cloud_state("http://127.0.0.1:9", nullptr)) {
    state->key_service = testing::unique_key_service();
  }
  ~KeyStoreTest() override { delete_refresh_token(*state); }
  std::shared_ptr<CloudState> state;
};

TEST_F(KeyStoreTest, SaveLoadReplaceDelete) {
  EXPECT_EQ(load_refresh_token(*state), std::nullopt);
  save_refresh_token(*state, "rt_first");
  EXPECT_EQ(load_refresh_token(*state), "rt_first");
  save_refresh_token(*state, "rt_second");
  EXPECT_EQ(load_refresh_token(*state), "rt_second");
  // One entry, under the service's description.
  EXPECT_GE(keyctl_search(KEY_SPEC_USER_KEYRING, "user",
                          (state->key_service + ":refresh-token").c_str(), 0),
            0);
  delete_refresh_token(*state);
  EXPECT_EQ(load_refresh_token(*state), std::nullopt);
  delete_refresh_token(*state);  // a missing entry is fine
  save_refresh_token(*state, "");
  EXPECT_EQ(load_refresh_token(*state), std::nullopt);  // empty counts as none
}

TEST_F(KeyStoreTest, EntriesOfOtherServicesAreSeparate) {
  auto other = make_cloud_state("http://127.0.0.1:9", nullptr);
  other->key_service = testing::unique_key_service();
  save_refresh_token(*state, "rt_mine");
  EXPECT_EQ(load_refresh_token(*other), std::nullopt);
  EXPECT_EQ(refresh_token_entry(*state).description, state->key_service + ":refresh-token");
  EXPECT_EQ(refresh_token_entry(*make_cloud_state("", nullptr)).description,
            "ai.quorvane.docs-desktop:refresh-token");
}

TEST_F(KeyStoreTest, RefusedSaveWritesOneDiagnosticLineWithoutTheToken) {
  // The kernel refuses "user" keys above 32767 bytes.
  const std::string huge(40000, 'x');
  ::testing::internal::CaptureStderr();
  save_refresh_token(*state, huge);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err, "[docs-desktop] could not save the session to the OS keychain: " +
                     std::string(strerror(EINVAL)) + "\n");
  EXPECT_EQ(load_refresh_token(*state), std::nullopt);
}

TEST_F(KeyStoreTest, WorksInsideAFreshSessionKeyring) {
  // A child joins a new anonymous session keyring, where the user keyring is not linked yet:
  // the token saved there must read back, and one saved before in the parent must be found.
  save_refresh_token(*state, "rt_from_parent");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (keyctl_join_session_keyring(nullptr) < 0) _exit(10);
    if (load_refresh_token(*state) != "rt_from_parent") _exit(11);
    save_refresh_token(*state, "rt_from_child");
    if (load_refresh_token(*state) != "rt_from_child") _exit(12);
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(load_refresh_token(*state), "rt_from_child");
}

}  // namespace
}  // namespace qv
