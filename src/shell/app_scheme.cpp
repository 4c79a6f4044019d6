#include "shell/app_scheme.h"

#include <memory>

#include "shell/glib_handles.h"

namespace qv {
namespace {

// Only borrows both objects; it does not own or copy them.
struct Source {
  const AssetServer* assets;
  const std::string* policy;
};

void serve(WebKitURISchemeRequest* request, gpointer p) {
  const Source& source = *static_cast<const Source*>(p);
  GUriPtr uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr));
  AssetResponse asset =
      uri && g_strcmp0(g_uri_get_host(uri.get()), "localhost") == 0
          ? source.assets->serve(g_uri_get_path(uri.get()))
          : AssetResponse{404, "text/plain", std::make_shared<const std::string>("not found")};
  respond(request, asset, *source.policy);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const AssetServer& assets,
                         const std::string& policy) {
  webkit_web_context_register_uri_scheme(context, kAppScheme, &serve, new Source{&assets, &policy},
                                         [](gpointer p) { delete static_cast<Source*>(p); });
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(context), kAppScheme);
}

void respond(WebKitURISchemeRequest* request, const AssetResponse& asset,
             const std::string& policy) {
  gsize size = asset.body->size();
  // This heap copy of the shared_ptr keeps the body alive for the GBytes; the free function
  // deletes it when the bytes are released.
  auto* keep = new std::shared_ptr<const std::string>(asset.body);
  GBytesPtr bytes(g_bytes_new_with_free_func(
      (*keep)->data(), size,
      [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, keep));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), gint64(size)));
  webkit_uri_scheme_response_set_status(response.get(), asset.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", policy.c_str());
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace qv
