/*
 * Builds and runs the window shell over GTK and WebKitGTK. AppBuilder checks that the start page
 * is an embedded asset, starts the asset server, initialises GTK and hands an Impl to App.
 * App::run queues first_turn at high priority and runs the GTK loop until finish_close quits it.
 * first_turn creates the web view and window, restores any saved geometry, starts loading the
 * start page and then runs the setup hook. Page command calls reach route through the bridge.
 * Closing runs begin_close (save state, load about:blank, start a timer), then finish_close,
 * reached by whichever comes first: the blank page's finished load or the timer.
 */
#include "shell/app.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "lib/command_args.h"
#include "lib/dispatcher.h"
#include "lib/fatal.h"
#include "shell/asset_server.h"
#include "shell/bridge.h"
#include "shell/color_scheme.h"
#include "shell/downloads.h"
#include "shell/gobject_ptr.h"
#include "shell/opener.h"
#include "shell/page_rules.h"
#include "shell/paths.h"
#include "shell/web_view.h"
#include "shell/window_state.h"

namespace qv {

// Both resolvers forward to the free functions of the same name in qv.
Result<std::string> AppHandle::app_data_dir() const { return qv::app_data_dir(); }
Result<std::string> AppHandle::app_config_dir() const { return qv::app_config_dir(); }

namespace {

// The scheme the page is served under; create_window registers it and first_turn builds the start
// address from it.
constexpr const char kAppScheme[] = "app";
// How long a closing page may take to unload, and the running local API calls to finish.
constexpr guint kUnloadLimitMs = 3000;
// Converted to milliseconds for wait_idle in finish_close.
constexpr auto kCallsLimit = std::chrono::seconds(10);

}  // namespace

// Holds the whole running state; the GTK and WebKit callbacks get its address as user data, so it
// has to outlive the loop, which holds because App::run never returns.
struct App::Impl {
  AppContext context;
  std::string policy;  // with the script hashes
  std::unique_ptr<AssetServer> assets;
  bool opener = false;
  std::optional<WindowStateSettings> window_state;
  SetupHook setup;
  InvokeHandler invoke;
  AppHandle handle;

  GtkWidget* window = nullptr;
  WebViewParts web;
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<Downloads> downloads;
  WindowState geometry;  // the last size and position outside maximised and fullscreen
  // Set once by begin_close: repeated close requests become no-ops, the policy handler admits
  // about:blank, and the dialog handler confirms unloading.
  bool closing = false;
  // Guards finish_close, which both the close timer and the blank page's finished load can reach.
  bool closed = false;

  void first_turn();
  void create_window();
  void restore_state();
  void save_state();
  void route(std::shared_ptr<CommandCall> call);
  void shell_command(CommandCall& call);
  void begin_close();
  void finish_close();
  std::string state_file() const;

  static void serve(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
};

App::App(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
App::~App() = default;

AppBuilder& AppBuilder::add_opener() {
  opener_ = true;
  return *this;
}
AppBuilder& AppBuilder::add_window_state(WindowStateSettings settings) {
  window_state_ = std::move(settings);
  return *this;
}
AppBuilder& AppBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
AppBuilder& AppBuilder::invoke_handler(InvokeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

// Fails before anything else when no embedded asset has the key "/" + start_page, e.g. start_page
// "index.html" needs the key "/index.html".
Result<std::unique_ptr<App>> AppBuilder::build(AppContext context) {
  std::string start_key = "/" + context.window.start_page;
  if (std::none_of(context.assets.files.begin(), context.assets.files.end(),
                   [&](const EmbeddedAsset& a) { return a.key == start_key; })) {
    return Error{"the start page " + context.window.start_page + " is not an embedded asset"};
  }
  auto impl = std::make_unique<App::Impl>();
  // Computed from the context's fields before the context is moved into impl.
  impl->policy =
      policy_with_script_hashes(context.content_security_policy, context.assets.script_hashes);
  impl->context = std::move(context);
  // Started before the toolkit so that the files are ready by the time the page asks for them.
  impl->assets = std::make_unique<AssetServer>(impl->context.assets);
  // Program and application names are set before GTK is initialised.
  g_set_prgname(impl->context.identifier.c_str());
  g_set_application_name(impl->context.product_name.c_str());
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  impl->opener = opener_;
  impl->window_state = window_state_;
  impl->setup = setup_;
  impl->invoke = invoke_;
  return std::make_unique<App>(std::move(impl));
}

void App::run() {
  // At high priority, so that the window exists before any automation request is served.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) {
        static_cast<Impl*>(self)->first_turn();
        return G_SOURCE_REMOVE;
      },
      impl_.get(), nullptr);
  // Returns only after finish_close calls gtk_main_quit.
  gtk_main();
  // _exit does not flush stdio buffers, so pending output is flushed here first.
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may still be parked in the runtime; the process ends without running
  // static destructors under them.
  _exit(0);
}

void App::Impl::first_turn() {
  follow_desktop_color_scheme();
  create_window();
  // The page starts loading in the web process while the setup hook runs here; its first
  // command call can only be taken after this function has returned, so after the hook.
  std::string start = std::string(kAppScheme) + "://localhost/" + context.window.start_page;
  webkit_web_view_load_uri(web.view, start.c_str());
  if (setup) {
    Status status = setup(handle);
    // A failing hook ends the program through fatal, carrying the hook's error message.
    if (!status.ok()) fatal("setup failed: " + status.error().message);
  }
}

// Empty when the config directory cannot be resolved, and callers then skip loading and saving.
// Only called when window_state is set, since it dereferences it.
std::string App::Impl::state_file() const {
  Result<std::string> dir = qv::app_config_dir();
  return dir.ok() ? *dir + "/" + window_state->file_name : std::string();
}

void App::Impl::create_window() {
  const WindowConfig& w = context.window;
  // Without a home directory the setup hook fails the start right after; the web view's own
  // files go to the temporary directory until then.
  Result<std::string> data = qv::app_data_dir();
  Result<std::string> cache = qv::app_cache_dir();
  std::string data_dir = data.ok() ? *data : std::string(g_get_tmp_dir());
  std::string cache_dir = cache.ok() ? *cache : std::string(g_get_tmp_dir());
  bool automation = automation_requested();
  // The view's own data and cache go to a webview subdirectory of each directory, e.g. <data
  // dir>/webview.
  web = create_web_view(data_dir + "/webview", cache_dir + "/webview", automation);
  if (automation) {
    answer_automation(web.context, web.view, context.product_name.c_str(), context.semver.major,
                      context.semver.minor, context.semver.patch);
  }
  webkit_web_context_register_uri_scheme(web.context, kAppScheme, &Impl::serve, this, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(
      webkit_web_context_get_security_manager(web.context), kAppScheme);
  // The link script is added only when the opener facility was requested.
  if (opener) add_link_script(web.content);
  // Each command call from the page is handed to route on this loop.
  bridge = std::make_unique<Bridge>(
      web.content, [this](std::shared_ptr<CommandCall> call) { route(call); }, page_sink(web.view));
  downloads = std::make_unique<Downloads>(web.context, web.view);
  g_signal_connect(web.view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), this);
  g_signal_connect(web.view, "load-changed", G_CALLBACK(&Impl::on_load_changed), this);
  g_signal_connect(web.view, "script-dialog", G_CALLBACK(&Impl::on_script_dialog), this);
  // A close requested by the page takes the same path as the window's close button.
  g_signal_connect_swapped(web.view, "close", G_CALLBACK(+[](Impl* self) { self->begin_close(); }),
                           this);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  // The icon is set only when the data has exactly 32 × 32 × 4 = 4096 bytes; any other size leaves
  // the default.
  if (context.icon_rgba.size() == 32 * 32 * 4) {
    // The pixels are static data of the program: no copy, no free.
    GObjectPtr<GdkPixbuf> icon(
        gdk_pixbuf_new_from_data(const_cast<guchar*>(context.icon_rgba.data()), GDK_COLORSPACE_RGB,
                                 TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr));
    gtk_window_set_default_icon(icon.get());
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web.view));

  // Returning TRUE keeps the window; begin_close destroys it later through finish_close.
  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Impl* self) {
                     self->begin_close();
                     return TRUE;  // the window goes when the page has unloaded
                   }),
                   this);
  // Tracks the last normal size and position so save_state can store them while the window is
  // maximised or fullscreen; FALSE lets GTK handle the event further.
  g_signal_connect(
      window, "configure-event", G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, Impl* self) {
        GdkWindowState s = gdk_window_get_state(gtk_widget_get_window(widget));
        if (!(s & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN))) {
          gtk_window_get_size(GTK_WINDOW(widget), &self->geometry.width, &self->geometry.height);
          gtk_window_get_position(GTK_WINDOW(widget), &self->geometry.x, &self->geometry.y);
        }
        return FALSE;
      }),
      this);

  // Defaults that restore_state replaces when a saved state exists, so a window never moved still
  // saves a sensible size.
  geometry.width = w.width;
  geometry.height = w.height;
  restore_state();
}

// Without saved state, shows the window at its configured size, centred if asked. With it, applies
// size, position, decorations, maximised and fullscreen before showing, so the window appears
// already in that state.
void App::Impl::restore_state() {
  std::optional<WindowState> saved;
  if (window_state) {
    std::string path = state_file();
    if (!path.empty()) saved = load_window_state(path, context.window.label);
  }
  GtkWindow* win = GTK_WINDOW(window);
  if (!saved) {
    if (context.window.centered) gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    gtk_widget_show_all(window);
    return;
  }
  // Copied so that a save right after a maximised restore still stores the saved normal size
  // rather than the maximised one.
  geometry = *saved;
  gtk_window_set_default_size(win, saved->width, saved->height);
  gtk_window_move(win, saved->x, saved->y);
  gtk_window_set_decorated(win, saved->decorated);
  if (saved->maximized) gtk_window_maximize(win);
  if (saved->fullscreen) gtk_window_fullscreen(win);
  gtk_widget_show_all(window);
  // A window saved as hidden comes back hidden, as it was left.
  if (!saved->visible) gtk_widget_hide(window);
}

void App::Impl::save_state() {
  if (!window_state || !window) return;
  std::string path = state_file();
  if (path.empty()) return;
  GtkWindow* win = GTK_WINDOW(window);
  WindowState s = geometry;
  GdkWindow* gdk = gtk_widget_get_window(window);
  // Before the window is realised it has no GdkWindow; the flags then count as none, so the live
  // size is read.
  GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  s.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  s.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  // While maximised or fullscreen the live size is not the normal one, so the tracked geometry
  // stays; otherwise the current size and position are read.
  if (!s.maximized && !s.fullscreen) {
    gtk_window_get_size(win, &s.width, &s.height);
    gtk_window_get_position(win, &s.x, &s.y);
  }
  s.visible = gtk_widget_get_visible(window);
  s.decorated = gtk_window_get_decorated(win);
  if (!save_window_state(path, context.window.label, s)) {
    std::fprintf(stderr, "[docs-desktop] cannot write the window state to %s\n", path.c_str());
  }
}

void App::Impl::route(std::shared_ptr<CommandCall> call) {
  const std::string& name = call->name();
  const auto& granted = context.granted_shell_commands;
  // Granted shell names are checked first, so they never reach the invoke handler.
  if (std::find(granted.begin(), granted.end(), name) != granted.end()) {
    shell_command(*call);
    return;
  }
  // The invoke handler sees every other call; returning true means it has taken it.
  if (invoke && invoke(handle, call)) return;
  // A dotted name such as window.set_title is treated as a shell command that was not granted; any
  // other name gets the not-found rejection.
  if (name.find('.') != std::string::npos) {
    call->reject(Json("shell command " + name + " is not allowed"));
  } else {
    call->reject(Json(not_found_rejection(name)));
  }
}

void App::Impl::shell_command(CommandCall& call) {
  CommandArgs args(call);
  Status status = ok_status();
  if (call.name() == "window.set_title") {
    Result<std::string> label = args.text("label");
    // The title is read only when the label was read; otherwise the label's error is carried in
    // title, so one check covers both.
    Result<std::string> title = label.ok() ? args.text("title") : label;
    if (!title.ok()) {
      status = title.error();
    } else if (*label != context.window.label) {
      status = Error{"window " + *label + " not found"};
    } else {
      gtk_window_set_title(GTK_WINDOW(window), title->c_str());
    }
  } else if (call.name() == "opener.open_address" && opener) {
    Result<std::string> address = args.text("address");
    status = address.ok() ? open_address(*address) : Status(address.error());
  } else {
    status = Error{"shell command " + call.name() + " is not allowed"};
  }
  if (status.ok()) {
    // Success resolves with the JSON value null.
    call.resolve("null");
  } else {
    call.reject(Json(status.error().message));
  }
}

void App::Impl::begin_close() {
  if (closing) return;
  closing = true;
  // Saved before unloading, while the window still has its size, position and flags.
  save_state();
  // Leaving the page runs its page-hide handlers (the final sync and snapshot); their calls
  // still reach the native side, since the app page stays the committed one until the blank
  // page replaces it.
  webkit_web_view_load_uri(web.view, "about:blank");
  // If the blank page never finishes loading, the timer closes after 3000 ms anyway; finish_close
  // ignores whichever of the two arrives second.
  g_timeout_add(
      kUnloadLimitMs,
      [](gpointer self) {
        static_cast<Impl*>(self)->finish_close();
        return G_SOURCE_REMOVE;
      },
      this);
}

// Closes the bridge, waits up to 10 s for the local API calls, then destroys the window and ends
// the loop; run then exits the process.
void App::Impl::finish_close() {
  if (closed) return;
  closed = true;
  bridge->close();
  handle.calls_to_finish().wait_idle(
      std::chrono::duration_cast<std::chrono::milliseconds>(kCallsLimit));
  gtk_widget_destroy(window);
  gtk_main_quit();
}

void App::Impl::serve(WebKitURISchemeRequest* request, gpointer p) {
  Impl& self = *static_cast<Impl*>(p);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_NONE, nullptr);
  AssetResponse asset =
      uri && g_strcmp0(g_uri_get_host(uri), "localhost") == 0
          ? self.assets->serve(g_uri_get_path(uri))
          : AssetResponse{404, "text/plain", std::make_shared<const std::string>("not found")};
  if (uri) g_uri_unref(uri);
  gsize size = asset.body->size();
  // The stream reads the server's own copy, which it keeps alive until it is done.
  auto* keep = new std::shared_ptr<const std::string>(asset.body);
  // The free function deletes the heap shared_ptr when the GBytes is released, dropping this hold
  // on the body.
  GBytes* bytes = g_bytes_new_with_free_func(
      (*keep)->data(), size,
      [](gpointer p) { delete static_cast<std::shared_ptr<const std::string>*>(p); }, keep);
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The stream holds its own reference to the bytes, so this one is released here.
  g_bytes_unref(bytes);
  GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), gint64(size)));
  webkit_uri_scheme_response_set_status(response.get(), asset.status, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), asset.content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy", self.policy.c_str());
  soup_message_headers_append(headers, "Content-Type", asset.content_type.c_str());
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

gboolean App::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer p) {
  Impl& self = *static_cast<Impl*>(p);
  // Response decisions keep WebKit's default handling; only navigation and new-window requests are
  // decided below.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";
  // Downloads are checked first, so a download address is never loaded or handed to the opener.
  if (is_page_download(target)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
  // Only navigations inside this view stay: app pages, and about:blank once closing. A new-window
  // request is ignored even for an app page.
  bool stays = type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
               (is_app_page(target) || (self.closing && target == "about:blank"));
  if (stays) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // A link the user followed out of the app goes to the desktop instead.
  if (self.opener && webkit_navigation_action_is_user_gesture(action) && opener_allows(target)) {
    Status opened = open_address(std::string(target));
    (void)opened;
  }
  return TRUE;
}

void App::Impl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer p) {
  Impl& self = *static_cast<Impl*>(p);
  // The bridge is told of each committed document with the view's address.
  if (event == WEBKIT_LOAD_COMMITTED)
    self.bridge->document_committed(webkit_web_view_get_uri(view));
  // The blank page finishing its load while closing means the app page has unloaded, so the close
  // completes without waiting for the timer.
  if (event == WEBKIT_LOAD_FINISHED && self.closing &&
      g_strcmp0(webkit_web_view_get_uri(view), "about:blank") == 0) {
    self.finish_close();
  }
}

gboolean App::Impl::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer p) {
  Impl& self = *static_cast<Impl*>(p);
  // While the window closes, the page's "leave with unsent changes?" question is answered
  // "leave": its page-hide handlers then send the changes.
  if (self.closing &&
      webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  return FALSE;
}

}  // namespace qv
