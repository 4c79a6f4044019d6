// The app scheme: the page is served as app://localhost/<key> from the embedded files (the asset
// server), every response with the page's content security policy; another host answers 404.
// The neutral AssetResponse becomes WebKit's response in one place, `respond`.
//
// Thread rules: main thread only (WebKit calls the scheme's handler there).
#pragma once

#include <webkit2/webkit2.h>

#include <string>

#include "shell/asset_server.h"

namespace qv {

inline constexpr char kAppScheme[] = "app";

// Answers every app:// request of `context` from `assets`, with `policy` as the
// Content-Security-Policy header, and marks the scheme secure. Both must outlive the context.
void register_app_scheme(WebKitWebContext* context, const AssetServer& assets,
                         const std::string& policy);

// Finishes `request` with `asset` (status, content type, body) and `policy`. The body is not
// copied: the response keeps the server's own copy alive until WebKit is done reading it.
void respond(WebKitURISchemeRequest* request, const AssetResponse& asset,
             const std::string& policy);

}  // namespace qv
