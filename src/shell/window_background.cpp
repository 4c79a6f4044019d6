#include "shell/window_background.h"

#include <cmath>
#include <cstdio>

#include "shell/config_file.h"

namespace qv {
namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

uint8_t channel(double value) { return static_cast<uint8_t>(std::lround(value * 255.0)); }

GdkRGBA gdk_rgba(Rgb colour) {
  return GdkRGBA{colour.red / 255.0, colour.green / 255.0, colour.blue / 255.0, 1.0};
}

}  // namespace

std::string format_rgb(Rgb colour) {
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", colour.red, colour.green, colour.blue);
  return text;
}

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
  if (colour.alpha < 1.0) return std::nullopt;
  return Rgb{channel(colour.red), channel(colour.green), channel(colour.blue)};
}

std::optional<Rgb> load_window_background(const std::string& path) {
  std::optional<std::string> text = read_config_file(path);
  return text ? parse_rgb(*text) : std::nullopt;
}

bool save_window_background(const std::string& path, Rgb colour) {
  return write_config_file(path, format_rgb(colour) + "\n");
}

Rgb start_background(std::optional<Rgb> stored, bool desktop_prefers_dark) {
  if (stored) return *stored;
  return desktop_prefers_dark ? kDarkPageBackground : kLightPageBackground;
}

WindowBackground::WindowBackground(GtkWidget* window, WebKitWebView* view, std::string path,
                                   bool desktop_prefers_dark)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      css_(gtk_css_provider_new()),
      path_(std::move(path)) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(window),
                                 GTK_STYLE_PROVIDER(css_.get()),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (!path_.empty()) stored_ = load_window_background(path_);
  paint(start_background(stored_, desktop_prefers_dark));
  handler_ = g_signal_connect(view, "notify::theme-color",
                              G_CALLBACK(&WindowBackground::on_theme_color), this);
}

WindowBackground::~WindowBackground() { g_signal_handler_disconnect(view_.get(), handler_); }

void WindowBackground::paint(Rgb colour) {
  GdkRGBA rgba = gdk_rgba(colour);
  webkit_web_view_set_background_color(view_.get(), &rgba);
  std::string css = "window { background-color: " + format_rgb(colour) + "; }";
  gtk_css_provider_load_from_data(css_.get(), css.c_str(), -1, nullptr);
}

void WindowBackground::on_theme_color(WebKitWebView* view, GParamSpec*, gpointer p) {
  auto& self = *static_cast<WindowBackground*>(p);
  GdkRGBA announced;
  if (!webkit_web_view_get_theme_color(view, &announced)) return;
  std::optional<Rgb> colour = opaque_rgb(announced);
  if (!colour) return;
  self.paint(*colour);
  if (self.path_.empty() || self.stored_ == colour) return;
  if (save_window_background(self.path_, *colour)) {
    self.stored_ = colour;
  } else {
    std::fprintf(stderr, "[docs-desktop] cannot write the window background to %s\n",
                 self.path_.c_str());
  }
}

}  // namespace qv
