// The local API's route handlers, one group per file: documents_list.cpp, lifecycle.cpp,
// crdt_log.cpp, versions.cpp.
//
// The handler contract. A handler answers the one route the router matched to it:
//  - It is called without the Store lock held, on any thread (a store worker in the program),
//    and takes the lock itself around each group of statements. The lock is not recursive: a
//    caller that holds it must not call a handler.
//  - `id` and `vid` are path segments exactly as the page sent them; an id that names no
//    document (or version) is the 404 answer, never an error.
//  - `body` is the request body, null when there is none; a body the handler cannot use is its
//    400 answer ("VALIDATION_ERROR").
//  - It returns the route's ApiResponse, or an Error for a store failure only, which the router
//    logs and turns into the 500 answer.
// What a handler needs beyond that is stated under REQUIRES; what it reads of the body, beside
// it.
#pragma once

#include <string>
#include <string_view>

#include "answer/api_response.h"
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
// REQUIRES: `query` is the path's text after "?", not yet decoded ("" for none).
HandlerResult list_documents(Store& store, std::string_view query);
// Fixed answers; they touch no store.
ApiResponse account_limits();
ApiResponse list_comments();

// Lifecycle. A title is read from the body's "title"; a missing or blank one gives the default
// (a new document's, the copy's, or the title the document has).
HandlerResult open_document(Store& store, std::string_view id);
HandlerResult create_document(Store& store, const Json& body);
HandlerResult copy_document(Store& store, std::string_view id, const Json& body);
HandlerResult retitle_document(Store& store, std::string_view id, const Json& body);
// Reads "starred", which must be a boolean.
HandlerResult set_starred(Store& store, std::string_view id, const Json& body);
// `trash` true moves the document to the trash, false restores it.
HandlerResult set_trashed(Store& store, std::string_view id, bool trash);
// Only a document in the trash is deleted; any other is the 409 answer "NOT_IN_TRASH".
HandlerResult delete_document(Store& store, std::string_view id);

// CRDT history (store/crdt_log.h).
HandlerResult load_document(Store& store, std::string_view id);
// Reads "after", "clientId" and "updates" (base64 Yjs updates); updates for a document in the
// trash are the 403 answer "DOCUMENT_TRASHED".
HandlerResult sync_document(Store& store, std::string_view id, const Json& body);

// Snapshots and versions. A version's name is read from the body's "name".
// Reads "contentJson" (an object with a string "type") and "plainText".
HandlerResult save_snapshot(Store& store, std::string_view id, const Json& body);
HandlerResult create_version(Store& store, std::string_view id, const Json& body);
HandlerResult rename_version(Store& store, std::string_view id, std::string_view vid,
                             const Json& body);
HandlerResult list_versions_response(Store& store, std::string_view id);
HandlerResult get_version_response(Store& store, std::string_view id, std::string_view vid);

}  // namespace qv
