/*
 * Routes local API calls. The path is split at the first '?' into route and query, and the route
 * into non-empty segments. The method and the segment pattern then pick a handler. An unlisted
 * route answers 403 LOCAL_ONLY, and a handler's Error is logged to stderr and answered as a 500
 * without its message.
 */
#include "store/router.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "store/handlers.h"
#include "util/text.h"

namespace qv {
namespace {

// Empty segments are dropped, so "/documents//x/" gives {"documents", "x"}. Looping while start <=
// size still takes a last segment that has no trailing slash.
std::vector<std::string_view> route_segments(std::string_view route) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= route.size()) {
    std::size_t slash = route.find('/', start);
    if (slash == std::string_view::npos) slash = route.size();
    if (slash > start) out.push_back(route.substr(start, slash - start));
    start = slash + 1;
  }
  return out;
}

ApiResponse local_only() {
  return error_response(403, "LOCAL_ONLY",
                        "Available after the document is uploaded to your account");
}

// Segment patterns: "{id}" and "{vid}" match any one segment; everything else is a literal.
bool match(const std::vector<std::string_view>& segs,
           std::initializer_list<std::string_view> pattern) {
  // The counts must match first. Placeholders match any segment, so "documents/copy" matches
  // {"documents", "{id}"} with the id "copy".
  if (segs.size() != pattern.size()) return false;
  std::size_t i = 0;
  for (std::string_view p : pattern) {
    if (p != "{id}" && p != "{vid}" && p != segs[i]) return false;
    ++i;
  }
  return true;
}

HandlerResult route(Store& store, std::string_view method, const std::vector<std::string_view>& s,
                    std::string_view query, const Json& body) {
  if (method == "GET") {
    if (match(s, {"documents"})) return list_documents(store, query);
    if (match(s, {"documents", "{id}"})) return open_document(store, s[1]);
    if (match(s, {"me", "limits"})) return account_limits();
    if (match(s, {"documents", "{id}", "versions"})) return list_versions_response(store, s[1]);
    if (match(s, {"documents", "{id}", "comments"})) return list_comments();
    if (match(s, {"documents", "{id}", "load"})) return load_document(store, s[1]);
    if (match(s, {"documents", "{id}", "versions", "{vid}"})) {
      return get_version_response(store, s[1], s[3]);
    }
  } else if (method == "POST") {
    if (match(s, {"documents"})) return create_document(store, body);
    if (match(s, {"documents", "{id}", "copy"})) return copy_document(store, s[1], body);
    if (match(s, {"documents", "{id}", "star"})) return set_starred(store, s[1], body);
    if (match(s, {"documents", "{id}", "sync"})) return sync_document(store, s[1], body);
    // Trash and restore share set_trashed; the flag chooses between writing the current time and
    // NULL.
    if (match(s, {"documents", "{id}", "trash"})) return set_trashed(store, s[1], true);
    if (match(s, {"documents", "{id}", "restore"})) return set_trashed(store, s[1], false);
    if (match(s, {"documents", "{id}", "snapshot"})) return save_snapshot(store, s[1], body);
    if (match(s, {"documents", "{id}", "versions"})) return create_version(store, s[1], body);
  } else if (method == "PATCH") {
    if (match(s, {"documents", "{id}"})) return retitle_document(store, s[1], body);
    if (match(s, {"documents", "{id}", "versions", "{vid}"})) {
      return rename_version(store, s[1], s[3], body);
    }
  } else if (method == "DELETE") {
    if (match(s, {"documents", "{id}"})) return delete_document(store, s[1]);
  }
  // An unknown method, or a known method with an unlisted path, ends here with a 403 rather than a
  // 404.
  return local_only();
}

}  // namespace

void log_internal_error(const std::string& message) {
  // One write of the whole line, so that lines of calls failing together never interleave.
  std::string line = "[docs-desktop] internal error: " + message + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    ssize_t n = ::write(STDERR_FILENO, line.data() + done, line.size() - done);
    // A write interrupted by a signal is retried and a partial write continues from where it
    // stopped. Any other error, or a zero-byte write, gives up without reporting.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

const Json& body_member(const Json& body, const char* name) {
  // A function-local static, so the returned reference stays valid after the call for a missing
  // member or a non-object body.
  static const Json kNull;
  if (!body.is_object()) return kNull;
  auto it = body.find(name);
  return it == body.end() ? kNull : *it;
}

ApiResponse not_found() { return error_response(404, "NOT_FOUND", "Document not found"); }

ApiResponse document_trashed() {
  return error_response(403, "DOCUMENT_TRASHED", "Restore the document to edit it");
}

ApiResponse dispatch_local_api(Store& store, std::string_view method, std::string_view path,
                               const Json& body) {
  std::size_t q = path.find('?');
  std::string_view route_path = path.substr(0, q);
  // With no '?' the query is empty. Otherwise everything after the first '?' is the query, so
  // "documents?x=1" routes "documents" with the query "x=1".
  std::string_view query = q == std::string_view::npos ? std::string_view{} : path.substr(q + 1);
  auto segments = route_segments(route_path);
  HandlerResult result = route(store, method, segments, query, body);
  // Only the Error's message goes to the log; the caller gets the fixed text "Local storage
  // error".
  if (!result.ok()) {
    log_internal_error(result.error().message);
    return error_response(500, "INTERNAL_ERROR", "Local storage error");
  }
  return std::move(result).value();
}

ApiResponse run_local_api(Store& store, std::string_view method, std::string_view path,
                          const Json& body) {
  // The method goes through upper_case_method before dispatch, whose comparisons are against
  // upper-case names such as "GET".
  return dispatch_local_api(store, upper_case_method(method), path, body);
}

}  // namespace qv
