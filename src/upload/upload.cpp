#include "upload/upload.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "cloud/allow_list.h"
#include "cloud/requests.h"
#include "cloud/session.h"
#include "store/crdt_log.h"
#include "store/kv.h"
#include "store/records.h"
#include "store/versions.h"
#include "upload/sync_event.h"
#include "upload/version_replay.h"
#include "util/base64.h"
#include "util/ids.h"
#include "util/timestamp.h"

namespace qv {
namespace {

constexpr std::string_view kDocumentsPath = "/api/docs-hub/documents";

// How far the service's clock may stand behind this computer's when the upload looks for a copy
// whose creation it could not confirm.
constexpr auto kClockSlack = std::chrono::minutes(10);

// The kv key of the account copy an upload of `id` into `account` has created and not finished.
std::string unfinished_copy_key(const std::string& account, const std::string& id) {
  return "upload_copy:" + account + ":" + id;
}

// What the upload knows of a copy it made and did not finish: its id once the service named it;
// before that, when its creation was asked for (the create's answer may never have arrived).
struct UnfinishedCopy {
  std::optional<std::string> cloud_id;
  std::string asked_at;
};

std::optional<UnfinishedCopy> read_unfinished_copy(Store& store, const std::string& key) {
  std::optional<std::string> text = kv_get(store, key);
  if (!text) return std::nullopt;
  std::optional<Json> value = parse_json(*text);
  UnfinishedCopy copy;
  if (value && value->is_object()) {
    if (auto id = value->find("cloudId"); id != value->end() && id->is_string()) {
      copy.cloud_id = id->get<std::string>();
    }
    if (auto at = value->find("askedAt"); at != value->end() && at->is_string()) {
      copy.asked_at = at->get<std::string>();
    }
  }
  return copy;
}

Status write_unfinished_copy(Store& store, const std::string& key, const UnfinishedCopy& copy) {
  Json value = {{"askedAt", copy.asked_at},
                {"cloudId", copy.cloud_id ? Json(*copy.cloud_id) : Json(nullptr)}};
  return kv_set(store, key, dump_json(value));
}

// A query value: everything but the unreserved characters percent-encoded.
std::string query_value(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0xF];
    }
  }
  return out;
}

// One document's conversation with the account. Each step gives the failure code that ends the
// document as an Error. Every request belongs to the session the upload started in.
class DocumentUpload {
 public:
  DocumentUpload(Store& store, CloudState& cloud, const UploadRequest& request, Channel& events,
                 const BackoffSleep& sleep, std::string account, std::uint64_t session)
      : store_(store),
        cloud_(cloud),
        request_(request),
        events_(events),
        sleep_(sleep),
        account_(std::move(account)),
        session_(session) {}

  // Steps up to the star: the account copy's id. The copy is recorded (kv) from before it is
  // asked for until it is filled, so that a copy whose filling or removal failed is removed by the
  // next try instead of staying beside a second one.
  Result<std::string> run(const std::string& id) {
    QV_TRY_ASSIGN(std::optional<Document> doc, get_document(store_, id));
    if (!doc) return Error{"NOT_FOUND"};
    QV_TRY_ASSIGN(FullState full, load_full_state_locked(store_, id));
    if (full.state.size() > kMaxUploadStateBytes) return Error{"TOO_LARGE"};

    const std::string key = unfinished_copy_key(account_, id);
    QV_TRY_STATUS(remove_unfinished_copy(key, *doc));

    UnfinishedCopy copy{std::nullopt, now_timestamp()};
    QV_TRY_STATUS(write_unfinished_copy(store_, key, copy));
    ApiResponse created = post(std::string(kDocumentsPath), Json{{"title", doc->title}});
    if (Status accepted = accept(created, {200, 201}); !accepted.ok()) {
      // Without an answer the copy may exist all the same: the record stays for the next try.
      if (created.status != 0) (void)kv_delete(store_, key);
      return accepted.error();
    }
    if (!created.data.is_object() || !created.data.contains("id") ||
        !created.data["id"].is_string()) {
      (void)kv_delete(store_, key);
      return Error{"UPLOAD_FAILED"};
    }
    const std::string cloud_id = created.data["id"].get<std::string>();
    // As the service gave it: an id that cannot stand in a path fails at the next request.
    const std::string base = std::string(kDocumentsPath) + "/" + cloud_id;
    copy.cloud_id = cloud_id;
    if (!reachable(base)) {
      // A copy whose id cannot stand in a path can be neither filled nor removed from here: a
      // later try could do nothing about it either. It fails at its next request.
      (void)kv_delete(store_, key);
    } else if (Status recorded = write_unfinished_copy(store_, key, copy); !recorded.ok()) {
      if (discard(base).ok()) (void)kv_delete(store_, key);
      return recorded.error();
    }

    Status filled = fill(base, *doc, full);
    if (!filled.ok()) {
      // A copy without all of its content is not left in the account, or a retry would add a
      // second one beside it. When it cannot be removed now, the record keeps it for the next try.
      if (discard(base).ok()) (void)kv_delete(store_, key);
      return filled.error();
    }
    return cloud_id;
  }

  // The record of the copy just finished goes once the local row names the copy.
  void finished(const std::string& id) {
    (void)kv_delete(store_, unfinished_copy_key(account_, id));
  }

 private:
  // Removes what an earlier try of this document left in the account, before a new copy is made:
  // the recorded copy, or, when the service never confirmed its creation, the empty copies of
  // the document's title made since it was asked for. Fails the document when that cannot be
  // done now (the record stays), so that no second copy joins the first.
  Status remove_unfinished_copy(const std::string& key, const Document& doc) {
    std::optional<UnfinishedCopy> left = read_unfinished_copy(store_, key);
    if (!left) return ok_status();
    if (left->cloud_id) {
      // The local row already names it: the upload finished, only the record stayed behind.
      if (doc.cloud_id == left->cloud_id && doc.cloud_account == account_) {
        return kv_delete(store_, key);
      }
      const std::string base = std::string(kDocumentsPath) + "/" + *left->cloud_id;
      if (reachable(base)) QV_TRY_STATUS(discard(base));
      return kv_delete(store_, key);
    }
    const std::string path = std::string(kDocumentsPath) + "?q=" + query_value(doc.title);
    ApiResponse listed = post_like("GET", path, std::nullopt);
    QV_TRY_STATUS(accept(listed, {200}));
    const Json* documents = listed.data.is_object() && listed.data.contains("documents")
                                ? &listed.data["documents"]
                                : nullptr;
    if (!documents || !documents->is_array()) return Error{"UPLOAD_FAILED"};
    const std::string since = earlier_by_slack(left->asked_at);
    for (const Json& found : *documents) {
      if (!found.is_object() || found.value("title", Json()) != Json(doc.title) ||
          !found.contains("id") || !found["id"].is_string()) {
        continue;
      }
      const Json created_at = found.value("createdAt", Json());
      const bool recent = created_at.is_string() && created_at.get<std::string>() >= since;
      const bool empty = found.value("wordCount", Json(0)) == Json(0) &&
                         found.value("role", Json("owner")) == Json("owner");
      if (!recent || !empty) continue;
      QV_TRY_STATUS(discard(std::string(kDocumentsPath) + "/" + found["id"].get<std::string>()));
    }
    return kv_delete(store_, key);
  }

  // Whether the copy `base` can be reached for its filling and removal.
  static bool reachable(const std::string& base) {
    return is_allowed_path(base) && is_allowed_path(base + "/trash");
  }

  // The timestamp `kClockSlack` before `at`; the empty text (every time is after it) when `at`
  // does not read.
  static std::string earlier_by_slack(const std::string& at) {
    std::optional<ParsedTime> when = parse_rfc3339(at);
    if (!when) return "";
    return format_timestamp(std::chrono::time_point_cast<TimePoint::duration>(*when - kClockSlack));
  }

  // Everything after the creation of the copy `base`, up to the star.
  Status fill(const std::string& base, const Document& doc, const FullState& full) {
    if (!full.state.empty()) {
      Json body = {{"after", 0},
                   {"clientId", kUploadClientId},
                   {"sessionId", new_id("")},
                   {"updates", Json::array({base64_encode(full.state)})}};
      QV_TRY_STATUS(accept(post(base + "/sync", body), {200}));
    }

    QV_TRY_ASSIGN(std::vector<Version> versions, list_versions(store_, doc.id));
    for (const Version& v : choose_versions(versions, request_.keep_auto)) {
      QV_TRY_STATUS(
          accept(post(base + "/snapshot", snapshot_body(v.content_json, v.plain_text)), {200}));
      QV_TRY_STATUS(
          accept(post(base + "/versions", Json{{"name", version_name(v, request_.auto_label)}}),
                 {200, 201}));
    }
    QV_TRY_STATUS(
        accept(post(base + "/snapshot", snapshot_body(doc.content_json, doc.plain_text)), {200}));

    // The star is a nicety: its answer, whatever it is, does not fail the document.
    if (doc.starred) {
      (void)authorized_request(cloud_, "POST", base + "/star", Json{{"starred", true}}, session_);
    }
    return ok_status();
  }

  // Removes the copy `base`: the service deletes only what is in its trash. A copy that is gone
  // already counts as removed; any other failure is the failure's code.
  Status discard(const std::string& base) {
    ApiResponse trashed = post_like("POST", base + "/trash", Json::object());
    if (trashed.status == 404) return ok_status();
    if (trashed.status < 200 || trashed.status > 299) return Error{error_code_of(trashed.data)};
    ApiResponse deleted = post_like("DELETE", base, std::nullopt);
    if (deleted.status == 404 || (deleted.status >= 200 && deleted.status <= 299)) {
      return ok_status();
    }
    return Error{error_code_of(deleted.data)};
  }

  ApiResponse post(const std::string& path, const Json& body) {
    return post_like("POST", path, body);
  }

  ApiResponse post_like(std::string_view method, const std::string& path,
                        const std::optional<Json>& body) {
    return request_with_backoff(
        cloud_, method, path, body, [this](int seconds) { events_.send(waiting_event(seconds)); },
        sleep_, session_);
  }

  static Status accept(const ApiResponse& answer, std::initializer_list<int> statuses) {
    for (int status : statuses) {
      if (answer.status == status) return ok_status();
    }
    return Error{error_code_of(answer.data)};
  }

  static Json snapshot_body(const std::optional<std::string>& content_json,
                            const std::string& plain_text) {
    return Json{{"contentJson", normalize_doc_json(content_json)}, {"plainText", plain_text}};
  }

  Store& store_;
  CloudState& cloud_;
  const UploadRequest& request_;
  Channel& events_;
  const BackoffSleep& sleep_;
  const std::string account_;
  const std::uint64_t session_;
};

// Names the account copy on the local row, so that the plan leaves the document out for this
// account. A row deleted meanwhile is no error.
Status mark_uploaded(Store& store, const std::string& id, const std::string& cloud_id,
                     const std::string& account) {
  auto held = store.lock();
  const std::string now = now_timestamp();
  QV_TRY_ASSIGN(Statement st,
                Statement::prepare(held.conn(),
                                   "UPDATE documents SET cloud_id = ?2, cloud_account = ?3, "
                                   "uploaded_at = ?4 WHERE id = ?1"));
  QV_TRY_STATUS(st.bind_all(id, cloud_id, account, now));
  return st.run();
}

}  // namespace

Result<UploadCounts> upload_documents(Store& store, CloudState& cloud, const UploadRequest& request,
                                      Channel& events, const BackoffSleep& sleep,
                                      std::optional<std::uint64_t> asked_in) {
  // The run belongs to the session it starts in: its requests go out only with that session's
  // tokens, and it stops when that session ends (a sign-out, another account signing in), so no
  // copy goes into another account while the local rows would name this one.
  const std::uint64_t session = asked_in.value_or(current_session(cloud));
  std::optional<std::string> account = cached_account_id(cloud);
  if (!account || !session_lasts(cloud, session)) return Error{"NOT_SIGNED_IN"};
  UploadCounts counts;
  DocumentUpload upload(store, cloud, request, events, sleep, *account, session);
  const std::size_t total = request.ids.size();
  for (std::size_t index = 0; index < total; ++index) {
    if (!session_lasts(cloud, session)) return Error{"NOT_SIGNED_IN"};
    const std::string& id = request.ids[index];
    events.send(doc_started_event(id, index, total));
    Result<std::string> cloud_id = upload.run(id);
    if (!cloud_id.ok()) {
      ++counts.failed;
      events.send(doc_failed_event(id, cloud_id.error().message));
      continue;
    }
    QV_TRY_STATUS(mark_uploaded(store, id, *cloud_id, *account));
    upload.finished(id);
    ++counts.uploaded;
    events.send(doc_done_event(id, *cloud_id));
  }
  if (!session_lasts(cloud, session)) return Error{"NOT_SIGNED_IN"};
  return counts;
}

std::string upload_counts_json(const UploadCounts& counts) {
  Record r;
  r["uploaded"] = counts.uploaded;
  r["failed"] = counts.failed;
  return dump_json(r);
}

std::string error_code_of(const Json& data) {
  // The JSON Pointer "/error/code": both steps need an object member.
  if (data.is_object()) {
    auto error = data.find("error");
    if (error != data.end() && error->is_object()) {
      auto code = error->find("code");
      if (code != error->end() && code->is_string()) return code->get<std::string>();
    }
  }
  return "UPLOAD_FAILED";
}

Json normalize_doc_json(const std::optional<std::string>& content_json) {
  if (content_json) {
    std::optional<Json> parsed = parse_json(*content_json);
    if (parsed && parsed->is_object()) {
      auto type = parsed->find("type");
      if (type != parsed->end() && type->is_string() && type->get<std::string>() == "doc") {
        return std::move(*parsed);
      }
    }
  }
  return Json{{"content", Json::array()}, {"type", "doc"}};
}

}  // namespace qv
