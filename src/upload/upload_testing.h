// Test fixture of the upload commands: the account client's fixture (a fake account service on
// 127.0.0.1, a real store file, a key store entry of the test's own) with users signed in the way
// the commands see them, local documents written through the local API or SQL, and an upload
// whose rate-limit waits are recorded instead of slept.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cloud/cloud_testing.h"
#include "cloud/session.h"
#include "store/router.h"
#include "upload/upload.h"
#include "upload/upload_request.h"

namespace qv::testing {

// One Yjs v1 update that inserts `text` into the root text "t" as client `client`'s first
// struct: 8 bytes of header, the string with its variable-length size, an empty delete set.
inline std::string text_update(uint8_t client, const std::string& text) {
  std::string u = {1, 1, static_cast<char>(client), 0, 0x04, 0x01, 0x01, 't'};
  for (std::size_t n = text.size();; n >>= 7) {
    u += static_cast<char>((n & 0x7F) | (n > 0x7F ? 0x80 : 0));
    if (n <= 0x7F) break;
  }
  return u + text + std::string(1, '\0');
}

// TZ set for the life of the value, then put back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

struct UploadRun {
  CommandResult answer = Error{""};
  std::vector<std::string> events;
  std::vector<int> slept;  // seconds of each rate-limit wait
};

class UploadTestBase : public CloudTest {
 protected:
  // A user of the fake, signed in as after a restore: the refresh token in the key store, the
  // user in memory, no access token yet.
  fake::User sign_in(const std::string& email = "ada@example.com") {
    fake::User user = fake.add_user(email, "pw", email.substr(0, email.find('@')));
    save_refresh_token(cloud(), fake.issue_refresh_token(user.id));
    set_access_token(cloud(), std::nullopt);
    set_cached_user(cloud(), Json{{"email", user.email}, {"id", user.id}, {"name", user.name}});
    return user;
  }

  ApiResponse local(std::string_view method, std::string_view path, const Json& body = nullptr) {
    return run_local_api(store(), method, path, body);
  }
  std::string add_document(const std::string& title = "Doc") {
    return local("POST", "documents", Json{{"title", title}}).data["id"].get<std::string>();
  }
  void exec(const std::string& sql) {
    auto held = store().lock();
    Status done = held->exec(sql);
    ASSERT_TRUE(done.ok()) << done.error().message;
  }
  std::string column(const std::string& sql) {
    auto held = store().lock();
    auto st = Statement::prepare(held.conn(), sql);
    if (!st.ok()) return "<" + st.error().message + ">";
    auto row = st->step();
    if (!row.ok() || !*row) return "<no row>";
    return st->column_type(0) == SQLITE_NULL ? "NULL" : st->column_bytes(0);
  }
  void add_version(const std::string& doc, const std::string& vid, bool is_auto,
                   const std::string& name_sql, const std::string& created_at,
                   const std::string& content_sql = "NULL", const std::string& plain = "") {
    exec(
        "INSERT INTO versions (id, doc_id, name, is_auto, content_json, plain_text, word_count, "
        "created_at) VALUES ('" +
        vid + "', '" + doc + "', " + name_sql + ", " + (is_auto ? "1" : "0") + ", " + content_sql +
        ", '" + plain + "', 0, '" + created_at + "')");
  }

  UploadRun upload(std::vector<std::string> ids, std::optional<int64_t> keep_auto = std::nullopt,
                   std::string label = "Saved · {{when}}",
                   std::shared_ptr<RecordingChannel> events = nullptr) {
    UploadRun run;
    if (!events) events = std::make_shared<RecordingChannel>();
    BackoffSleep sleep = [&run](std::chrono::seconds s) {
      run.slept.push_back(static_cast<int>(s.count()));
      return true;
    };
    Result<UploadCounts> counts = upload_documents(
        store(), cloud(), UploadRequest{std::move(ids), keep_auto, label}, *events, sleep);
    run.answer = counts.ok() ? CommandResult(upload_counts_json(*counts)) : counts.error();
    run.events = events->events();
    return run;
  }

  // The requests to the account's documents, as "METHOD path body".
  std::vector<std::string> document_requests() {
    std::vector<std::string> out;
    for (const fake::RecordedRequest& r : fake.requests()) {
      if (r.path.starts_with("/api/docs-hub/documents")) {
        out.push_back(r.method + " " + r.target + " " + r.body);
      }
    }
    return out;
  }
};

}  // namespace qv::testing
