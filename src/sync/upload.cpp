#include "sync/upload.h"

#include <functional>
#include <initializer_list>

#include "cloud/requests.h"
#include "cloud/session.h"
#include "store/crdt_log.h"
#include "store/records.h"
#include "store/versions.h"
#include "sync/sync_event.h"
#include "sync/version_replay.h"
#include "util/base64.h"
#include "util/ids.h"
#include "util/timestamp.h"

namespace qv {
namespace {

constexpr std::string_view kDocumentsPath = "/api/docs-hub/documents";

// One document's conversation with the account. Each step gives the failure code that ends the
// document as an Error.
class DocumentUpload {
 public:
  DocumentUpload(Store& store, CloudState& cloud, const UploadRequest& request, Channel& events,
                 const BackoffSleep& sleep)
      : store_(store), cloud_(cloud), request_(request), events_(events), sleep_(sleep) {}

  // Steps up to the star: the account copy's id.
  Result<std::string> run(const std::string& id) {
    QV_TRY_ASSIGN(std::optional<Document> doc, get_document(store_, id));
    if (!doc) return Error{"NOT_FOUND"};
    QV_TRY_ASSIGN(FullState full, load_full_state_locked(store_, id));
    if (full.state.size() > kMaxUploadStateBytes) return Error{"TOO_LARGE"};

    ApiResponse created = post(std::string(kDocumentsPath), Json{{"title", doc->title}});
    QV_TRY_STATUS(accept(created, {200, 201}));
    if (!created.data.is_object() || !created.data.contains("id") ||
        !created.data["id"].is_string()) {
      return Error{"UPLOAD_FAILED"};
    }
    const std::string cloud_id = created.data["id"].get<std::string>();
    // As the service gave it: an id that cannot stand in a path fails at the next request.
    const std::string base = std::string(kDocumentsPath) + "/" + cloud_id;

    Status filled = fill(base, *doc, full);
    if (!filled.ok()) {
      // A copy without all of its content is not left in the account, or a retry would add a
      // second one beside it.
      discard(base);
      return filled.error();
    }
    return cloud_id;
  }

 private:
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
      (void)authorized_request(cloud_, "POST", base + "/star", Json{{"starred", true}});
    }
    return ok_status();
  }

  // Removes the copy `base`, best effort: the service deletes only what is in its trash. When
  // the service cannot be reached the copy stays, as nothing else can be done about it.
  void discard(const std::string& base) {
    ApiResponse trashed = authorized_request(cloud_, "POST", base + "/trash", Json::object());
    if (trashed.status < 200 || trashed.status > 299) return;
    (void)authorized_request(cloud_, "DELETE", base, std::nullopt);
  }

  ApiResponse post(const std::string& path, const Json& body) {
    return request_with_backoff(
        cloud_, "POST", path, body, [this](int seconds) { events_.send(waiting_event(seconds)); },
        sleep_);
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
                                      Channel& events, const BackoffSleep& sleep) {
  // Read once: a sign-out during the upload makes the later requests fail, not the loop stop.
  std::optional<std::string> account = cached_account_id(cloud);
  if (!account) return Error{"NOT_SIGNED_IN"};
  UploadCounts counts;
  DocumentUpload upload(store, cloud, request, events, sleep);
  const std::size_t total = request.ids.size();
  for (std::size_t index = 0; index < total; ++index) {
    const std::string& id = request.ids[index];
    events.send(doc_started_event(id, index, total));
    Result<std::string> cloud_id = upload.run(id);
    if (!cloud_id.ok()) {
      ++counts.failed;
      events.send(doc_failed_event(id, cloud_id.error().message));
      continue;
    }
    QV_TRY_STATUS(mark_uploaded(store, id, *cloud_id, *account));
    ++counts.uploaded;
    events.send(doc_done_event(id, *cloud_id));
  }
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
