// The local API's route handlers, one group per file: documents_list.cpp, lifecycle.cpp,
// crdt_log.cpp, versions.cpp. Each returns an ApiResponse, or an Error for a store failure,
// which the router turns into the 500 answer. Ids come from the path unchanged.
#pragma once

#include <string>
#include <string_view>

#include "error/api_response.h"
#include "store/store.h"
#include "util/json.h"
#include "util/result.h"

namespace qv {

using HandlerResult = Result<ApiResponse>;

// The member `name` of an object body; null when absent or when the body is not an object
// (a body that is not an object has no members).
const Json& body_member(const Json& body, const char* name);

// Writes "[docs-desktop] internal error: <message>" as one whole line on standard error.
void log_internal_error(const std::string& message);

// The answers shared by several handlers.
ApiResponse not_found();
ApiResponse document_trashed();

// Lists and fixed routes.
HandlerResult list_documents(Store& store, std::string_view query);
ApiResponse account_limits();
ApiResponse list_comments();

// Lifecycle.
HandlerResult open_document(Store& store, std::string_view id);
HandlerResult create_document(Store& store, const Json& body);
HandlerResult copy_document(Store& store, std::string_view id, const Json& body);
HandlerResult retitle_document(Store& store, std::string_view id, const Json& body);
HandlerResult set_starred(Store& store, std::string_view id, const Json& body);
HandlerResult set_trashed(Store& store, std::string_view id, bool trash);
HandlerResult delete_document(Store& store, std::string_view id);

// CRDT history.
HandlerResult load_document(Store& store, std::string_view id);
HandlerResult sync_document(Store& store, std::string_view id, const Json& body);

// Snapshots and versions.
HandlerResult save_snapshot(Store& store, std::string_view id, const Json& body);
HandlerResult create_version(Store& store, std::string_view id, const Json& body);
HandlerResult rename_version(Store& store, std::string_view id, std::string_view vid,
                             const Json& body);
HandlerResult list_versions_response(Store& store, std::string_view id);
HandlerResult get_version_response(Store& store, std::string_view id, std::string_view vid);

}  // namespace qv
