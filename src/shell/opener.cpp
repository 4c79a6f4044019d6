#include "shell/opener.h"

#include <gio/gio.h>

#include "shell/glib_handles.h"
#include "shell/page_rules.h"

namespace qv {
namespace {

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

}  // namespace

void add_link_script(WebKitUserContentManager* content) {
  UserScriptPtr script(webkit_user_script_new(kLinkScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                              nullptr));
  webkit_user_content_manager_add_script(content, script.get());
}

Status open_address(const std::string& address) {
  std::optional<std::string> launched = opener_address(address);
  if (!launched) return Error{"address not allowed by the opener scope"};
  GError* raw = nullptr;
  if (!g_app_info_launch_default_for_uri(launched->c_str(), nullptr, &raw)) {
    GErrorPtr error(raw);
    return Error{std::string("cannot open the address: ") + (error ? error->message : "unknown")};
  }
  return ok_status();
}

}  // namespace qv
