/*
 * Opens outward addresses with the desktop's handler, and installs the page script that routes
 * some link clicks there. The script posts "opener.open_address" with the link's address and
 * window.__qvKey. open_address passes the address to opener_address, which admits only mailto and
 * https with a host, and hands the written form to launch_handler. launch_handler looks up the
 * default application for the scheme and starts it with release_in_child run in the child, so the
 * closing signals, held blocked here, are released there. When no desktop application is found,
 * GIO's plain default launch is used without that hook.
 */
#include "shell/opener.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include "shell/close_signals.h"
#include "shell/glib_handles.h"
#include "shell/page_rules.h"

namespace qv {
namespace {

// The listener on window runs after the page's own handlers have bubbled, so defaultPrevented
// shows whether the page already took the click. http and tel links are cancelled here too, but
// opener_address refuses them, so such clicks open nothing.
constexpr const char kLinkScript[] = R"js((() => {
  const schemes = ['http:', 'https:', 'mailto:', 'tel:'];
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start && start.closest('a[href], area[href]');
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;
    let scheme;
    try { scheme = new URL(link.href).protocol; } catch { return; }
    if (!schemes.includes(scheme)) return;
    event.preventDefault();
    window.webkit.messageHandlers.qv.postMessage(JSON.stringify(
        {id: null, cmd: 'opener.open_address', args: {address: link.href}, key: window.__qvKey}));
  });
})();)js";

// The program holds the closing signals blocked, and a child inherits that: the browser or mail
// program it starts gets them back, or it would outlive a logout.
void release_in_child(gpointer) { release_close_signals(); }

// Starts the desktop's handler for `uri` as g_app_info_launch_default_for_uri does, with the
// closing signals released in the handler's process.
bool launch_handler(const char* uri, GError** error) {
  // An address without a scheme gives NULL here, so no application is looked up and the fallback
  // launch below decides.
  const char* scheme = g_uri_peek_scheme(uri);
  GObjectPtr<GAppInfo> app(scheme ? g_app_info_get_default_for_uri_scheme(scheme) : nullptr);
  // Only a desktop application can take the child setup hook; any other kind goes through the
  // plain default launch.
  if (!app || !G_IS_DESKTOP_APP_INFO(app.get())) {
    return g_app_info_launch_default_for_uri(uri, nullptr, error);
  }
  // A one-element list on the stack is enough for the launch call and needs no freeing.
  GList uris{const_cast<char*>(uri), nullptr, nullptr};
  return g_desktop_app_info_launch_uris_as_manager(G_DESKTOP_APP_INFO(app.get()), &uris, nullptr,
                                                   G_SPAWN_SEARCH_PATH, &release_in_child, nullptr,
                                                   nullptr, nullptr, error);
}

}  // namespace

// The script is injected at document start in the top frame only, so the listener is in place
// before any page script runs.
void add_link_script(WebKitUserContentManager* content) {
  UserScriptPtr script(webkit_user_script_new(kLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

Status open_address(const std::string& address) {
  std::optional<std::string> launched = opener_address(address);
  // A refused address never reaches launch_handler.
  if (!launched) return Error{"address not allowed by the opener scope"};
  GError* raw = nullptr;
  if (!launch_handler(launched->c_str(), &raw)) {
    // GErrorPtr takes ownership of the error. When the launch failed without setting one, the
    // message reads "unknown".
    GErrorPtr error(raw);
    return Error{std::string("cannot open the address: ") + (error ? error->message : "unknown")};
  }
  return ok_status();
}

}  // namespace qv
