/*
 * Builds the web context, content manager and view under the program's fixed settings. When
 * automation is on, answer_automation makes each WebDriver session name the program and drive the
 * existing view instead of a new one. It takes the context and view that create_web_view returned.
 */
#include "shell/web_view.h"

#include "shell/drawing_path.h"
#include "shell/glib_handles.h"

namespace qv {

// g_strcmp0 accepts the null of an unset variable; only the exact value "1" turns automation on,
// so "true" or "yes" leave it off.
bool automation_requested() { return g_strcmp0(g_getenv("QUORVANE_AUTOMATION"), "1") == 0; }

WebViewParts create_web_view(const std::string& data_dir, const std::string& cache_dir,
                             bool automation) {
  WebViewParts parts;
  // The GObjectPtr drops this function's reference on return; the context keeps the manager it was
  // created with.
  GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  parts.context = webkit_web_context_new_with_website_data_manager(data.get());
  webkit_web_context_set_automation_allowed(parts.context, automation);
  parts.content = webkit_user_content_manager_new();

  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  // Leaving a page must unload it for good (its final save runs on page-hide), never park it
  // in the back-forward cache.
  webkit_settings_set_enable_page_cache(settings.get(), FALSE);
  // No developer tools, and no window opened by script on its own.
  webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  // Only on the software drawing path is the GPU switched off; otherwise WebKit's default policy
  // stays.
  if (choose_drawing_path(machine_drawing_facts()) == DrawingPath::kSoftware) {
    webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }

  // Built with g_object_new so that the context and is-controlled-by-automation, which are set at
  // construction, are given at creation.
  parts.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", parts.context,
                                            "user-content-manager", parts.content, "settings",
                                            settings.get(), "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  return parts;
}

namespace {

// `name` is kept as a pointer, not a copy, so the string passed to answer_automation must last as
// long as this target.
struct AutomationTarget {
  WebKitWebView* view;
  const char* name;
  int major, minor, patch;
};

// Every request of a session for a new view gets the one existing view, so a test drives the
// window the user sees.
WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer target) {
  return static_cast<AutomationTarget*>(target)->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer p) {
  auto* target = static_cast<AutomationTarget*>(p);
  // The Handle releases this function's reference to the info when it returns, after the session
  // has been given it.
  Handle<WebKitApplicationInfo, webkit_application_info_unref> info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), target->name);
  webkit_application_info_set_version(info.get(), target->major, target->minor, target->patch);
  webkit_automation_session_set_application_info(session, info.get());
  // Connected again for each session, all sharing the same target.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), target);
}

}  // namespace

void answer_automation(WebKitWebContext* context, WebKitWebView* view, const char* name, int major,
                       int minor, int patch) {
  // Lives as long as the context: the process.
  auto* target = new AutomationTarget{view, name, major, minor, patch};
  g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started), target);
}

}  // namespace qv
