/*
 * Keeps the window's colour in step with the page's. GTK CSS, the GDK window's server-side
 * background and the web view's background all take it. The page posts a colour string to a script
 * message handler; WindowBackground paints it and stores it as "#rrggbb\n". The next start can
 * then paint that colour before the page loads, falling back to the dark or light page colour.
 */
#include "shell/window_background.h"

#include <cmath>
#include <cstdio>

#include "shell/config_file.h"
#include "shell/page_rules.h"

namespace qv {
namespace {

// -1 marks a character that is not a hex digit, which parse_rgb rejects.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Rounds to the nearest step: 0.5 gives 127.5, which lround takes to 128.
uint8_t channel(double value) { return static_cast<uint8_t>(std::lround(value * 255.0)); }

GdkRGBA gdk_rgba(Rgb colour) {
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
}

}  // namespace

std::string format_rgb(Rgb colour) {
  char text[8];
  // '#', six digits and the terminator fill the eight bytes: {255, 128, 0} gives "#ff8000".
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

// Blanks at both ends are trimmed, so the "\n" that save_window_background appends reads back.
// Then only "#" and six hex digits of either case are taken: "#FF8000" gives 15*16+15 = 255, 128,
// 0; anything else is nullopt.
std::optional<Rgb> parse_rgb(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  uint8_t channels[3];
  for (int i = 0; i < 3; ++i) {
    int high = hex_digit(text[1 + 2 * i]);
    int low = hex_digit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[i] = static_cast<uint8_t>(high * 16 + low);
  }
  return Rgb{channels[0], channels[1], channels[2]};
}

std::optional<Rgb> opaque_rgb(const GdkRGBA& colour) {
  // Only a fully opaque colour is followed; a translucent one gives nullopt.
  if (colour.alpha < 1.0) return std::nullopt;
  return Rgb{channel(colour.red), channel(colour.green), channel(colour.blue)};
}

std::optional<Rgb> page_colour(std::string_view css) {
  // Copied because gdk_rgba_parse needs a NUL-terminated string; it accepts CSS colour forms such
  // as names and rgb().
  std::string text(css);
  GdkRGBA colour;
  if (!gdk_rgba_parse(&colour, text.c_str())) return std::nullopt;
  return opaque_rgb(colour);
}

std::optional<Rgb> load_window_background(const std::string& path) {
  std::optional<std::string> text = read_config_file(path);
  // An unreadable file and a malformed colour both give nullopt.
  return text ? parse_rgb(*text) : std::nullopt;
}

bool save_window_background(const std::string& path, Rgb colour) {
  return write_config_file(path, format_rgb(colour) + "\n");
}

// The stored colour, from the last page, wins over the desktop's preference.
Rgb start_background(std::optional<Rgb> stored, bool desktop_prefers_dark) {
  if (stored) return *stored;
  return desktop_prefers_dark ? kDarkPageBackground : kLightPageBackground;
}

WindowBackground::WindowBackground(GtkWidget* window, WebKitWebView* view, std::string path,
                                   bool desktop_prefers_dark)
    : window_(GTK_WIDGET(g_object_ref(window))),
      view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      content_(WEBKIT_USER_CONTENT_MANAGER(
          g_object_ref(webkit_web_view_get_user_content_manager(view)))),
      css_(gtk_css_provider_new()),
      path_(std::move(path)) {
  // At application priority the window rule that paint loads takes precedence over the theme's
  // background.
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (!path_.empty()) stored_ = load_window_background(path_);
  // Painted before the window is realized: paint_server_side finds no GdkWindow yet and returns,
  // so the realize handler repeats that part.
  paint(start_background(stored_, desktop_prefers_dark));
  realize_handler_ =
      g_signal_connect(window, "realize", G_CALLBACK(&WindowBackground::on_realize), this);
  // Pages reach on_message by posting to the handler named kBackgroundHandlerName; the detailed
  // signal name below listens for that handler only.
  webkit_user_content_manager_register_script_message_handler(content_.get(),
                                                              kBackgroundHandlerName);
  std::string signal = std::string("script-message-received::") + kBackgroundHandlerName;
  handler_ = g_signal_connect(content_.get(), signal.c_str(),
                              G_CALLBACK(&WindowBackground::on_message), this);
}

WindowBackground::~WindowBackground() {
  // Disconnected here, while the references are still held, so neither handler can be called with
  // this object after it is gone.
  g_signal_handler_disconnect(window_.get(), realize_handler_);
  g_signal_handler_disconnect(content_.get(), handler_);
  webkit_user_content_manager_unregister_script_message_handler(content_.get(),
                                                                kBackgroundHandlerName);
}

void WindowBackground::paint(Rgb colour) {
  // colour_ is set first because paint_server_side reads it, both here and on realize.
  colour_ = colour;
  paint_server_side();
  GdkRGBA rgba = gdk_rgba(colour);
  webkit_web_view_set_background_color(view_.get(), &rgba);
  std::string css = "window { background-color: " + format_rgb(colour) + "; }";
  gtk_css_provider_load_from_data(css_.get(), css.c_str(), -1, nullptr);
}

void WindowBackground::on_realize(GtkWidget*, gpointer self) {
  static_cast<WindowBackground*>(self)->paint_server_side();
}

// Until the toolkit's first frame, what shows of a newly mapped window is the background the
// display server fills it with: black, as GDK creates its windows, wherever no compositor hides
// a window that has not drawn yet. GTK 3 has no other way to set it than this deprecated call.
void WindowBackground::paint_server_side() {
  GdkWindow* gdk = gtk_widget_get_window(window_.get());
  if (!gdk) return;
  GdkRGBA rgba = gdk_rgba(colour_);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gdk_window_set_background_rgba(gdk, &rgba);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void WindowBackground::on_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                                  gpointer p) {
  auto& self = *static_cast<WindowBackground*>(p);
  const char* uri = webkit_web_view_get_uri(self.view_.get());
  // Messages count only while the view shows an app page. Non-string values are ignored, as is
  // text that gdk cannot parse or that is translucent.
  if (!uri || !is_app_page(uri)) return;
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_string(value)) return;
  GCharPtr text(jsc_value_to_string(value));
  std::optional<Rgb> colour = page_colour(text.get());
  if (colour) self.follow(*colour);
}

void WindowBackground::follow(Rgb colour) {
  paint(colour);
  // The window is always painted; the file is written only when there is a path and the colour
  // differs from the stored one, so a page posting "#1e1e1e" twice writes once.
  if (path_.empty() || stored_ == colour) return;
  if (save_window_background(path_, colour)) {
    // stored_ changes only after a successful write, so after a failed one the next message with
    // the same colour tries again.
    stored_ = colour;
  } else {
    std::fprintf(stderr, "[docs-desktop] cannot write the window background to %s\n",
                 path_.c_str());
  }
}

}  // namespace qv
