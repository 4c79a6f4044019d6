// The colour the window shows before the page has drawn itself. Starting a web view takes a
// moment in which only the window and the view's own background are on screen; a dark page would
// first flash white there. So the window and the view are painted in the page's background from
// the first frame: the colour the page last announced, kept in ".window-background" of the
// configuration directory, or, before the page has ever announced one, its light or dark
// background as the desktop prefers. While the program runs they follow every colour the page
// announces, and the file keeps the last one.
//
// The page announces its background as a CSS colour text posted to
// `window.webkit.messageHandlers.qvBackground`, at its start and whenever its theme changes.
// (WebKit's own theme colour, from the "theme-color" meta element, is told to the program only
// on WebKit's compositing path: drawing without it, a change made while the page runs would
// never reach the window or the file.)
//
// Thread rules: the file and colour functions are plain; WindowBackground lives on the main
// thread, where WebKit delivers the page's messages.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/glib_handles.h"

namespace qv {

inline constexpr const char* kWindowBackgroundFileName = ".window-background";
inline constexpr const char* kBackgroundHandlerName = "qvBackground";

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(Rgb, Rgb) = default;
};

// The page's own backgrounds in its two themes (the surface colour of web/src/styles/tokens.css),
// for a start before the page has announced one.
inline constexpr Rgb kLightPageBackground{0xff, 0xff, 0xff};
inline constexpr Rgb kDarkPageBackground{0x16, 0x16, 0x16};

// "#rrggbb" in lower case, as the file holds it.
std::string format_rgb(Rgb colour);
// The colour of "#rrggbb" (either case), surrounding white space allowed; none for anything else.
std::optional<Rgb> parse_rgb(std::string_view text);
// An opaque GDK colour as 8-bit channels; none when it is not opaque (no background to paint).
std::optional<Rgb> opaque_rgb(const GdkRGBA& colour);
// The colour of a CSS colour text as the page computes it ("rgb(22, 22, 22)", "#161616", …);
// none when it cannot be read or is not opaque.
std::optional<Rgb> page_colour(std::string_view css);

// The colour stored in `path`; none when the file is missing or holds anything else.
std::optional<Rgb> load_window_background(const std::string& path);
// Stores `colour` in `path` (written beside and renamed over); creates the directory. False when
// it cannot be written.
bool save_window_background(const std::string& path, Rgb colour);

// What the window starts in: the stored colour, else the page's background for the desktop's
// preference.
Rgb start_background(std::optional<Rgb> stored, bool desktop_prefers_dark);

// Paints `window` and `view` in the start colour at once, then in each colour the app page in
// `view` announces, storing it in `path` (an empty path stores nothing).
class WindowBackground {
 public:
  WindowBackground(GtkWidget* window, WebKitWebView* view, std::string path,
                   bool desktop_prefers_dark);
  ~WindowBackground();
  WindowBackground(const WindowBackground&) = delete;
  WindowBackground& operator=(const WindowBackground&) = delete;

 private:
  static void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer self);
  static void on_realize(GtkWidget* window, gpointer self);
  void follow(Rgb colour);
  void paint(Rgb colour);
  void paint_server_side();

  GObjectPtr<GtkWidget> window_;    // held, as the view: the window may be destroyed first
  GObjectPtr<WebKitWebView> view_;  // held, so the handler can be disconnected at any time
  GObjectPtr<WebKitUserContentManager> content_;
  GObjectPtr<GtkCssProvider> css_;
  std::string path_;
  std::optional<Rgb> stored_;
  Rgb colour_;
  gulong handler_ = 0;
  gulong realize_handler_ = 0;
};

}  // namespace qv
