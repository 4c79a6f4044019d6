// The floor of the start-up benchmark: a bare program that shows one static page in a
// WebKitGTK view created with the same settings (and the same automation hook) as the program's
// own window, and nothing else: no asset table, no bridge, no database. With QV_FLOOR_PAGE set,
// the page is that file's text instead (the start-up memory benchmark shows a static copy of the
// program's first screen this way). With QV_FLOOR_DEFAULTS=1 the view is WebKit's own default one
// instead (default context and settings; only the automation hook added): what any program
// built on this web view costs on the machine.
#include <gtk/gtk.h>

#include "shell/glib_handles.h"
#include "shell/web_view.h"

namespace {

constexpr const char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Floor</title></head>"
    "<body style=\"margin:0;display:grid;place-items:center;height:100vh;background:#f2f5fa;"
    "font:28px serif\">Quorvane Docs</body></html>";

}  // namespace

int main() {
  gtk_init(nullptr, nullptr);
  std::string home = g_get_tmp_dir();
  const char* data = g_getenv("XDG_DATA_HOME");
  const char* cache = g_getenv("XDG_CACHE_HOME");
  bool automation = qv::automation_requested();
  qv::WebViewParts web;
  if (g_strcmp0(g_getenv("QV_FLOOR_DEFAULTS"), "1") == 0) {
    web.context = webkit_web_context_new();
    webkit_web_context_set_automation_allowed(web.context, automation);
    web.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web.context,
                                            "is-controlled-by-automation",
                                            automation ? TRUE : FALSE, nullptr));
  } else {
    web = qv::create_web_view(std::string(data ? data : home.c_str()) + "/floor",
                              std::string(cache ? cache : home.c_str()) + "/floor", automation);
  }
  if (automation) qv::answer_automation(web.context, web.view, "Floor", 0, 1, 0);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1320, 860);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web.view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gchar* text = nullptr;
  const char* page_file = g_getenv("QV_FLOOR_PAGE");
  if (page_file && !g_file_get_contents(page_file, &text, nullptr, nullptr)) {
    g_printerr("qv-startup-floor: cannot read %s\n", page_file);
    return 1;
  }
  qv::GCharPtr page(text);
  webkit_web_view_load_html(web.view, page ? page.get() : kPage, "about:blank");
  gtk_main();
  return 0;
}
