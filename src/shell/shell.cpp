#include "shell/shell.h"

#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "shell/address_space.h"
#include "shell/app_scheme.h"
#include "shell/asset_server.h"
#include "shell/bridge.h"
#include "shell/close_signals.h"
#include "shell/color_scheme.h"
#include "shell/downloads.h"
#include "shell/glib_handles.h"
#include "shell/native_message.h"
#include "shell/native_texts.h"
#include "shell/opener.h"
#include "shell/page_language.h"
#include "shell/page_recovery.h"
#include "shell/page_rules.h"
#include "shell/paths.h"
#include "shell/shell_commands.h"
#include "shell/single_instance.h"
#include "shell/web_view.h"
#include "shell/window_background.h"
#include "shell/window_state.h"
#include "util/fatal.h"

namespace qv {
namespace {

// How long a closing page may take to unload, and the calls the handler counts to finish.
constexpr guint kUnloadLimitMs = 3000;
constexpr auto kCallsLimit = std::chrono::seconds(10);
// How long the page may take to say whether the window may close: a page whose script does not
// answer at all (hung) does not keep the window open.
constexpr guint kCloseAnswerLimitMs = 10000;

// Asks the page whether the window may close now. A listener that cancels the event keeps the
// window open and closes it later itself ("window.close"), once its edits are stored or the
// user chose to leave them.
constexpr const char kCloseRequestScript[] =
    "return window.dispatchEvent("
    "new CustomEvent('docs-desktop:close-request', {cancelable: true}));";

// Tells the page, once it has loaded again after its web process ended, so that it says so. The
// load may finish before the page's module script has run and begun to listen: the mark on the
// window tells such a page when its script runs.
constexpr const char kReloadedScript[] =
    "window.docsDesktopPageReloaded = true;"
    "window.dispatchEvent(new CustomEvent('docs-desktop:page-reloaded'));";

// A second start while another program serves the data folder: that program is asked on the
// session bus to bring its window to the front, and the folder's lock is tried again and again,
// since a program that is closing lets it go once its last writes are done. The start says
// that the program is already running as soon as the running one has not answered at once:
// the user learns it within the second even when that program hangs or there is no bus, and
// a hand-over or a free folder that comes later still takes the message away.
constexpr auto kClosingProgramWait = std::chrono::seconds(5);
constexpr guint kClaimRetryMs = 50;
constexpr guint kHandOverGraceMs = 250;

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "it crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "it exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "it was ended";
  }
  return "unknown";
}

// The web view's own files: under the data folder, or the temporary directory without a home
// directory (the setup hook then fails the start right after).
std::string webview_data_dir(const std::string& identifier) {
  Result<std::string> dir = app_data_dir(identifier);
  return (dir.ok() ? *dir : std::string(g_get_tmp_dir())) + "/webview";
}

const NativeTexts& texts_of(const AppContext& context) {
  return native_texts(page_language(webview_data_dir(context.identifier)));
}

// A start under a limit on the address space that the engine cannot start within: the engine
// would end the process while it starts, without a word. Said before the toolkit starts, since
// under a small limit the toolkit's own start may already fail; the line comes first.
void refuse_small_address_space(const AppContext& context) {
  std::optional<std::uint64_t> limit = address_space_limit();
  if (address_space_suffices(limit)) return;
  std::string limit_mb = std::to_string(*limit >> 20);
  std::string need_mb = std::to_string(kAddressSpaceNeed >> 20);
  fatal(
      "the address space limit of " + limit_mb + " MB (ulimit -v) is below the " + need_mb +
          " MB the page's engine reserves as it starts",
      [&] {
        if (!gtk_init_check(nullptr, nullptr)) return;
        const NativeTexts& t = texts_of(context);
        std::string title = fill_text(t.cannot_start_title, {{"product", context.product_name}});
        show_message_and_wait(NativeMessage{
            GTK_MESSAGE_ERROR, title, title,
            fill_text(t.memory_detail,
                      {{"product", context.product_name}, {"limit", limit_mb}, {"need", need_mb}}),
            t.close});
      });
}

}  // namespace

struct Shell::Impl {
  AppContext context;
  std::string policy;  // with the script hashes
  std::unique_ptr<AssetServer> assets;
  bool opener = false;
  std::optional<WindowStateSettings> window_state;
  ClaimHook claim;
  SetupHook setup;
  CommandHandler commands;
  InFlight* calls_to_finish = nullptr;

  GtkApplication* application = nullptr;  // owned by run()
  bool started = false;
  GtkWidget* window = nullptr;
  WebViewParts web;
  std::unique_ptr<Bridge> bridge;
  std::unique_ptr<Downloads> downloads;
  std::unique_ptr<WindowBackground> background;
  WindowState geometry;  // the last size and position outside maximised and fullscreen
  bool asking = false;   // the page was asked whether the window may close, and has not said
  guint answer_timer = 0;
  bool closing = false;
  bool closed = false;
  ReloadBudget reloads;
  bool reloaded_notice = false;  // the page loads again after it stopped, and is to be told
  bool stopped = false;          // the page kept stopping and is not loaded again
  std::unique_ptr<CloseSignalWatch> close_signals;

  // A second start's wait (claim_data): the bus call and the refusal shown meanwhile.
  struct Waiting {
    GMainLoop* loop = nullptr;
    GCancellable* cancel = nullptr;
    std::string id;
    std::chrono::steady_clock::time_point give_up;
    GtkWidget* refusal = nullptr;
    guint retry = 0;
    bool ours = false;
    bool handed_over = false;
  } waiting;

  void claim_data(const std::string& id);
  void wait_for_data(const std::string& id);
  void hand_over(GDBusConnection* bus);
  void show_refusal();
  void activate();
  void first_turn();
  std::string data_dir() const;
  const NativeTexts& texts() const;
  [[noreturn]] void fail_start(const std::string& reason);
  void watch_close_signals();
  void page_stopped(WebKitWebProcessTerminationReason reason);
  void stop_reloading();
  void create_window();
  void restore_state();
  void save_state();
  void route(std::shared_ptr<CommandCall> call);
  void request_close();
  void close_answered(bool may_close);
  void begin_close();
  void finish_close();
  std::string state_file() const;
  std::string background_file() const;

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer self);
  static void on_close_answer(GObject* view, GAsyncResult* result, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
};

Shell::Shell(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Shell::~Shell() = default;

ShellBuilder& ShellBuilder::add_opener() {
  opener_ = true;
  return *this;
}
ShellBuilder& ShellBuilder::add_window_state(WindowStateSettings settings) {
  window_state_ = std::move(settings);
  return *this;
}
ShellBuilder& ShellBuilder::claim(ClaimHook hook) {
  claim_ = std::move(hook);
  return *this;
}
ShellBuilder& ShellBuilder::setup(SetupHook hook) {
  setup_ = std::move(hook);
  return *this;
}
ShellBuilder& ShellBuilder::commands(CommandHandler handler, InFlight& calls_to_finish) {
  commands_ = std::move(handler);
  calls_to_finish_ = &calls_to_finish;
  return *this;
}

Result<std::unique_ptr<Shell>> ShellBuilder::build(AppContext context) {
  if (!commands_) return Error{"no command handler was given"};
  std::string start_key = "/" + context.window.start_page;
  if (std::none_of(context.assets.files.begin(), context.assets.files.end(),
                   [&](const EmbeddedAsset& a) { return a.key == start_key; })) {
    return Error{"the start page " + context.window.start_page + " is not an embedded asset"};
  }
  g_set_prgname(context.identifier.c_str());
  g_set_application_name(context.product_name.c_str());
  refuse_small_address_space(context);
  auto impl = std::make_unique<Shell::Impl>();
  impl->policy =
      policy_with_script_hashes(context.content_security_policy, context.assets.script_hashes);
  impl->context = std::move(context);
  // Started before the toolkit so that the files are ready by the time the page asks for them.
  impl->assets = std::make_unique<AssetServer>(impl->context.assets);
  if (!gtk_init_check(nullptr, nullptr)) return Error{"cannot open the display"};
  impl->opener = opener_;
  impl->window_state = window_state_;
  impl->claim = claim_;
  impl->setup = setup_;
  impl->commands = commands_;
  impl->calls_to_finish = calls_to_finish_;
  return std::make_unique<Shell>(std::move(impl));
}

void Shell::run() {
  Impl& impl = *impl_;
  Result<std::string> data = app_data_dir(impl.context.identifier);
  Result<std::string> usual = usual_app_data_dir(impl.context.identifier);
  std::string id = data.ok() ? application_id(impl.context.identifier, *data,
                                              usual.ok() ? *usual : std::string())
                             : impl.context.identifier;
  follow_desktop_color_scheme();
  if (impl.claim) impl.claim_data(id);
  GObjectPtr<GtkApplication> application(
      gtk_application_new(id.c_str(), G_APPLICATION_DEFAULT_FLAGS));
  GError* raw = nullptr;
  // Without a session bus the registration succeeds as a program of its own; a bus that refuses
  // the name leaves the guard to the data folder's claim alone.
  if (!g_application_register(G_APPLICATION(application.get()), nullptr, &raw)) {
    GErrorPtr error(raw);
    std::fprintf(stderr, "[docs-desktop] cannot register %s on the session bus: %s\n", id.c_str(),
                 error->message);
    application.reset(gtk_application_new(id.c_str(), G_APPLICATION_NON_UNIQUE));
  }
  if (g_application_get_is_remote(G_APPLICATION(application.get()))) {
    std::fprintf(stderr, "[docs-desktop] %s is already running: its window comes to the front\n",
                 impl.context.product_name.c_str());
  }
  impl.application = application.get();
  // In the running program: the first start, and then every start that hands over to it. The
  // first comes before the loop serves anything, so the window exists before any automation
  // request is served.
  g_signal_connect_swapped(application.get(), "activate",
                           G_CALLBACK(+[](Impl* self) { self->activate(); }), &impl);
  int status = g_application_run(G_APPLICATION(application.get()), 0, nullptr);
  std::fflush(stdout);
  std::fflush(stderr);
  // Worker threads may still be parked in the runtime; the process ends without running
  // static destructors under them.
  _exit(status);
}

void Shell::Impl::activate() {
  if (window) {
    gtk_window_present(GTK_WINDOW(window));
    return;
  }
  if (started) return;  // a start that handed over while this one still starts
  started = true;
  first_turn();
}

void Shell::Impl::claim_data(const std::string& id) {
  Result<bool> ours = claim();
  if (!ours.ok()) fail_start(ours.error().message);
  if (!*ours) wait_for_data(id);
}

void Shell::Impl::wait_for_data(const std::string& id) {
  Waiting& w = waiting;
  w.id = id;
  w.loop = g_main_loop_new(nullptr, FALSE);
  w.cancel = g_cancellable_new();
  w.give_up = std::chrono::steady_clock::now() + kClosingProgramWait;
  g_bus_get(
      G_BUS_TYPE_SESSION, w.cancel,
      [](GObject*, GAsyncResult* result, gpointer p) {
        GError* raw = nullptr;
        GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, &raw));
        GErrorPtr error(raw);
        // Without a bus (or once this start has the folder) the lock alone decides.
        if (bus) static_cast<Impl*>(p)->hand_over(bus.get());
      },
      this);
  w.retry = g_timeout_add(
      kClaimRetryMs,
      [](gpointer p) {
        Impl* self = static_cast<Impl*>(p);
        Waiting& w = self->waiting;
        Result<bool> ours = self->claim();
        if (!ours.ok()) self->fail_start(ours.error().message);
        if (*ours) {
          w.ours = true;
          g_main_loop_quit(w.loop);
        }
        if (w.ours || std::chrono::steady_clock::now() >= w.give_up) {
          w.retry = 0;
          return gboolean(G_SOURCE_REMOVE);
        }
        return gboolean(G_SOURCE_CONTINUE);
      },
      this);
  g_timeout_add(
      kHandOverGraceMs,
      [](gpointer p) {
        Impl* self = static_cast<Impl*>(p);
        if (!self->waiting.ours && !self->waiting.handed_over) self->show_refusal();
        return gboolean(G_SOURCE_REMOVE);
      },
      this);
  g_main_loop_run(w.loop);

  g_cancellable_cancel(w.cancel);
  if (w.retry != 0) g_source_remove(w.retry);
  w.retry = 0;
  if (w.refusal) gtk_widget_destroy(w.refusal);
  w.refusal = nullptr;
  while (gtk_events_pending()) gtk_main_iteration();
  if (w.handed_over) {
    std::fprintf(stderr, "[docs-desktop] %s is already running: its window comes to the front\n",
                 context.product_name.c_str());
    std::fflush(stderr);
    _exit(0);
  }
}

void Shell::Impl::hand_over(GDBusConnection* bus) {
  // The running program's own application interface, at the path GLib gives the id.
  std::string path = "/" + waiting.id;
  std::replace(path.begin(), path.end(), '.', '/');
  std::replace(path.begin(), path.end(), '-', '_');
  GVariantBuilder platform;
  g_variant_builder_init(&platform, G_VARIANT_TYPE_VARDICT);
  if (const char* startup = std::getenv("DESKTOP_STARTUP_ID")) {
    g_variant_builder_add(&platform, "{sv}", "desktop-startup-id", g_variant_new_string(startup));
  }
  g_dbus_connection_call(
      bus, waiting.id.c_str(), path.c_str(), "org.freedesktop.Application", "Activate",
      g_variant_new("(a{sv})", &platform), nullptr, G_DBUS_CALL_FLAGS_NO_AUTO_START,
      static_cast<int>(std::chrono::milliseconds(kClosingProgramWait).count()), waiting.cancel,
      [](GObject* source, GAsyncResult* result, gpointer p) {
        GError* raw = nullptr;
        Handle<GVariant, g_variant_unref> reply(
            g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw));
        GErrorPtr error(raw);
        // No program of this folder on this bus, or one that did not answer: the lock decides.
        if (!reply) return;
        Impl* self = static_cast<Impl*>(p);
        if (self->waiting.ours) return;
        self->waiting.handed_over = true;
        g_main_loop_quit(self->waiting.loop);
      },
      this);
}

void Shell::Impl::show_refusal() {
  const NativeTexts& t = texts();
  std::string title = fill_text(t.running_title, {{"product", context.product_name}});
  std::string dir = data_dir();
  waiting.refusal = show_message(
      nullptr,
      NativeMessage{GTK_MESSAGE_INFO, title, title,
                    fill_text(t.running_detail, {{"product", context.product_name}, {"dir", dir}}),
                    t.close},
      [dir] { fatal("already running: another process holds the data directory " + dir); });
}

void Shell::Impl::first_turn() {
  create_window();
  // The page starts loading in the web process while the setup hook runs here; its first
  // command call can only be taken after this function has returned, so after the hook.
  std::string start = std::string(kAppScheme) + "://localhost/" + context.window.start_page;
  webkit_web_view_load_uri(web.view, start.c_str());
  if (setup) {
    Status status = setup();
    if (!status.ok()) fail_start(status.error().message);
  }
  // Shown only now, so that a failed start shows its reason instead of an empty window.
  restore_state();
  watch_close_signals();
}

std::string Shell::Impl::data_dir() const {
  Result<std::string> dir = app_data_dir(context.identifier);
  return dir.ok() ? *dir : std::string("(none)");
}

const NativeTexts& Shell::Impl::texts() const { return texts_of(context); }

void Shell::Impl::fail_start(const std::string& reason) {
  fatal("setup failed: " + reason, [&] {
    const NativeTexts& t = texts();
    std::string title = fill_text(t.cannot_start_title, {{"product", context.product_name}});
    show_message_and_wait(NativeMessage{
        GTK_MESSAGE_ERROR, title, title,
        fill_text(t.cannot_start_detail,
                  {{"product", context.product_name}, {"dir", data_dir()}, {"reason", reason}}),
        t.close});
  });
}

void Shell::Impl::watch_close_signals() {
  // The ways the desktop asks a program to end (the session manager at logout, kill, Ctrl+C, a
  // closed terminal) each take the road of the window's close button; asked again, the page is
  // asked again.
  close_signals = std::make_unique<CloseSignalWatch>([this](int) { request_close(); });
}

std::string Shell::Impl::state_file() const {
  Result<std::string> dir = app_config_dir(context.identifier);
  return dir.ok() ? *dir + "/" + window_state->file_name : std::string();
}

std::string Shell::Impl::background_file() const {
  Result<std::string> dir = app_config_dir(context.identifier);
  return dir.ok() ? *dir + "/" + kWindowBackgroundFileName : std::string();
}

void Shell::Impl::create_window() {
  const WindowConfig& w = context.window;
  Result<std::string> cache = app_cache_dir(context.identifier);
  std::string cache_dir = cache.ok() ? *cache : std::string(g_get_tmp_dir());
  bool automation = automation_requested();
  web = create_web_view(webview_data_dir(context.identifier), cache_dir + "/webview", automation);
  if (automation) {
    answer_automation(web.context, web.view, context.product_name.c_str(), context.semver.major,
                      context.semver.minor, context.semver.patch);
  }
  register_app_scheme(web.context, *assets, policy);
  if (opener) add_link_script(web.content);
  bridge = std::make_unique<Bridge>(
      web.content, [this](std::shared_ptr<CommandCall> call) { route(call); }, page_sink(web.view));
  downloads = std::make_unique<Downloads>(web.context, web.view);
  g_signal_connect(web.view, "decide-policy", G_CALLBACK(&Impl::on_decide_policy), this);
  g_signal_connect(web.view, "load-changed", G_CALLBACK(&Impl::on_load_changed), this);
  g_signal_connect(web.view, "script-dialog", G_CALLBACK(&Impl::on_script_dialog), this);
  g_signal_connect(web.view, "web-process-terminated", G_CALLBACK(&Impl::on_web_process_terminated),
                   this);
  g_signal_connect_swapped(web.view, "close", G_CALLBACK(+[](Impl* self) { self->begin_close(); }),
                           this);

  window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_application(GTK_WINDOW(window), application);
  gtk_window_set_title(GTK_WINDOW(window), w.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), w.width, w.height);
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, GDK_HINT_MIN_SIZE);
  if (context.icon_rgba.size() == 32 * 32 * 4) {
    // The pixels are static data of the program: no copy, no free.
    GObjectPtr<GdkPixbuf> icon(
        gdk_pixbuf_new_from_data(const_cast<guchar*>(context.icon_rgba.data()), GDK_COLORSPACE_RGB,
                                 TRUE, 8, 32, 32, 32 * 4, nullptr, nullptr));
    gtk_window_set_default_icon(icon.get());
  }
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(web.view));
  // Before the window is first shown, so that its first frame is already in the page's colours.
  background = std::make_unique<WindowBackground>(window, web.view, background_file(),
                                                  desktop_prefers_dark());

  g_signal_connect(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, Impl* self) {
                     self->request_close();
                     return TRUE;  // the window goes once the page lets it and has unloaded
                   }),
                   this);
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

  geometry.width = w.width;
  geometry.height = w.height;
}

void Shell::Impl::restore_state() {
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

void Shell::Impl::save_state() {
  if (!window_state || !window) return;
  std::string path = state_file();
  if (path.empty()) return;
  GtkWindow* win = GTK_WINDOW(window);
  WindowState s = geometry;
  GdkWindow* gdk = gtk_widget_get_window(window);
  GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
  s.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  s.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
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

void Shell::Impl::route(std::shared_ptr<CommandCall> call) {
  if (is_shell_command(call->name())) {
    run_shell_command(*call, ShellTargets{GTK_WINDOW(window), context.window.label, opener,
                                          [this] { begin_close(); }});
    return;
  }
  commands(std::move(call));
}

void Shell::Impl::request_close() {
  if (closing || asking) return;
  const char* uri = webkit_web_view_get_uri(web.view);
  if (!uri || !is_app_page(uri) || stopped) {
    begin_close();
    return;
  }
  asking = true;
  answer_timer = g_timeout_add(
      kCloseAnswerLimitMs,
      [](gpointer p) {
        Impl* self = static_cast<Impl*>(p);
        self->answer_timer = 0;
        self->close_answered(true);
        return G_SOURCE_REMOVE;
      },
      this);
  webkit_web_view_call_async_javascript_function(web.view, kCloseRequestScript, -1, nullptr,
                                                 nullptr, nullptr, nullptr, &Impl::on_close_answer,
                                                 this);
}

void Shell::Impl::on_close_answer(GObject* view, GAsyncResult* result, gpointer p) {
  GError* raw = nullptr;
  GObjectPtr<JSCValue> value(
      webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw));
  GErrorPtr error(raw);
  // Only a page that said no keeps the window open; a failed script does not.
  bool held = value && jsc_value_is_boolean(value.get()) && !jsc_value_to_boolean(value.get());
  static_cast<Impl*>(p)->close_answered(!held);
}

void Shell::Impl::close_answered(bool may_close) {
  if (!asking) return;
  asking = false;
  if (answer_timer != 0) g_source_remove(answer_timer);
  answer_timer = 0;
  if (may_close) begin_close();
}

void Shell::Impl::begin_close() {
  if (closing) return;
  closing = true;
  save_state();
  // Leaving the page runs its page-hide handlers (the final sync and snapshot); their calls
  // still reach the native side, since the app page stays the committed one until the blank
  // page replaces it.
  webkit_web_view_load_uri(web.view, "about:blank");
  g_timeout_add(
      kUnloadLimitMs,
      [](gpointer self) {
        static_cast<Impl*>(self)->finish_close();
        return G_SOURCE_REMOVE;
      },
      this);
}

void Shell::Impl::finish_close() {
  if (closed) return;
  closed = true;
  bridge->close();
  calls_to_finish->wait_idle(std::chrono::duration_cast<std::chrono::milliseconds>(kCallsLimit));
  gtk_widget_destroy(window);
  g_application_quit(G_APPLICATION(application));
}

gboolean Shell::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer p) {
  Impl& self = *static_cast<Impl*>(p);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string_view target = uri ? uri : "";
  if (is_page_download(target)) {
    webkit_policy_decision_download(decision);
    return TRUE;
  }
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

void Shell::Impl::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer p) {
  Impl& self = *static_cast<Impl*>(p);
  if (event == WEBKIT_LOAD_COMMITTED)
    self.bridge->document_committed(webkit_web_view_get_uri(view));
  if (event != WEBKIT_LOAD_FINISHED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (self.closing && g_strcmp0(uri, "about:blank") == 0) {
    self.finish_close();
  } else if (self.reloaded_notice && !self.closing && uri && is_app_page(uri)) {
    self.reloaded_notice = false;
    webkit_web_view_call_async_javascript_function(view, kReloadedScript, -1, nullptr, nullptr,
                                                   nullptr, nullptr, nullptr, nullptr);
  }
}

void Shell::Impl::on_web_process_terminated(WebKitWebView*,
                                            WebKitWebProcessTerminationReason reason, gpointer p) {
  static_cast<Impl*>(p)->page_stopped(reason);
}

void Shell::Impl::page_stopped(WebKitWebProcessTerminationReason reason) {
  std::fprintf(stderr, "[docs-desktop] the page stopped: %s\n", termination_text(reason));
  bridge->page_gone();
  // A page that goes while the window closes has nothing more to unload; one that goes while it
  // is asked answers with a failed script, which lets the window close.
  if (closing) {
    finish_close();
    return;
  }
  if (asking || stopped) return;
  if (!reloads.take(ReloadBudget::Clock::now())) {
    stop_reloading();
    return;
  }
  reloaded_notice = true;
  // At the address it had, so the open document reopens from the store.
  const char* uri = webkit_web_view_get_uri(web.view);
  if (uri && is_app_page(uri)) {
    webkit_web_view_reload(web.view);
  } else {
    std::string start = std::string(kAppScheme) + "://localhost/" + context.window.start_page;
    webkit_web_view_load_uri(web.view, start.c_str());
  }
}

void Shell::Impl::stop_reloading() {
  stopped = true;
  std::fputs("[docs-desktop] the page keeps stopping: it is not loaded again\n", stderr);
  const NativeTexts& t = texts();
  std::string detail =
      fill_text(t.stopping_detail, {{"product", context.product_name},
                                    {"times", std::to_string(ReloadBudget::kMaxReloads + 1)}});
  show_message(
      GTK_WINDOW(window),
      NativeMessage{GTK_MESSAGE_ERROR, t.stopping_title, t.stopping_title, detail, t.close},
      [this] { begin_close(); });
}

gboolean Shell::Impl::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer p) {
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
