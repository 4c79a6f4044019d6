// The local API: HTTP-like requests (method, path, optional JSON body) from the page, answered
// with an ApiResponse, served by the store's handlers.
//
// Thread rules: runs on any thread; each handler takes the Store lock around each group of
// statements itself, so several requests can run at once.
#pragma once

#include <string_view>

#include "answer/api_response.h"
#include "store/store.h"
#include "util/json.h"

namespace qv {

// `method` already upper-cased; `body` null when there is none. Never fails: a store error
// becomes 500 "INTERNAL_ERROR" with one diagnostic line on standard error; every request outside
// the route table answers 403 "LOCAL_ONLY".
ApiResponse dispatch_local_api(Store& store, std::string_view method, std::string_view path,
                               const Json& body);

// The work of the `local_api` command: upper-cases the method, then dispatch_local_api.
ApiResponse run_local_api(Store& store, std::string_view method, std::string_view path,
                          const Json& body);

}  // namespace qv
