// The web view the window shows, with the settings the program runs it under, and the
// automation hook for end-to-end tests. Shared with the start-up benchmark's bare program so
// that both measure the same web view.
//
// Automation (QUORVANE_AUTOMATION=1 only): the web context allows automation, the view is
// created as controlled by automation, and a WebKitWebDriver session is answered with this
// view. Otherwise automation stays off.
//
// Thread rules: main thread only.
#pragma once

#include <webkit2/webkit2.h>

#include <string>

namespace qv {

bool automation_requested();

struct WebViewParts {
  WebKitWebContext* context = nullptr;          // owned by the caller (unref when done)
  WebKitUserContentManager* content = nullptr;  // owned by the caller
  WebKitWebView* view = nullptr;                // floating widget reference, owned by its container
};

// A web context whose page data (local storage) persists in `data_dir` and whose caches live
// in `cache_dir`, and one view in it, drawing on the path shell/drawing_path.h chooses.
WebViewParts create_web_view(const std::string& data_dir, const std::string& cache_dir,
                             bool automation);

// Answers WebKitWebDriver's session with `view`, naming the program.
void answer_automation(WebKitWebContext* context, WebKitWebView* view, const char* name, int major,
                       int minor, int patch);

}  // namespace qv
