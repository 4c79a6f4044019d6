/*
 * Keeps GTK's prefer-dark setting in line with the desktop portal's color-scheme.
 * follow_desktop_color_scheme opens a private session-bus connection and makes one blocking Read
 * call. The value it gets is mapped by prefer_dark_for_portal_value and applied to GTK's default
 * settings. Only when that first read yields a uint32 does it subscribe to SettingChanged and add
 * the connection's socket to the GLib main loop; from then on on_bus_readable dispatches incoming
 * messages to on_signal, which applies each new value. desktop_prefers_dark reads back whatever
 * GTK's settings hold at that moment.
 */
#include "shell/color_scheme.h"

#include <dbus/dbus.h>
#include <glib-unix.h>
#include <gtk/gtk.h>

#include <optional>

#include "shell/glib_handles.h"
#include "util/handle.h"

namespace qv {
namespace {

constexpr const char kPortalName[] = "org.freedesktop.portal.Desktop";
constexpr const char kPortalPath[] = "/org/freedesktop/portal/desktop";
constexpr const char kSettingsInterface[] = "org.freedesktop.portal.Settings";
constexpr const char kNamespace[] = "org.freedesktop.appearance";
constexpr const char kKey[] = "color-scheme";
constexpr int kReadTimeoutMs = 500;

using MessagePtr = Handle<DBusMessage, dbus_message_unref>;

// A private connection is closed by its owner before its last reference goes.
void close_private_bus(DBusConnection* bus) {
  dbus_connection_close(bus);
  dbus_connection_unref(bus);
}
using PrivateBusPtr = Handle<DBusConnection, close_private_bus>;

// Descends through variants (Read answers a variant inside a variant) to a uint32.
std::optional<unsigned> read_uint32(DBusMessageIter* iter) {
  while (dbus_message_iter_get_arg_type(iter) == DBUS_TYPE_VARIANT) {
    DBusMessageIter inner;
    dbus_message_iter_recurse(iter, &inner);
    *iter = inner;
  }
  // Any other type, such as a string, gives no value, so the caller leaves GTK's setting
  // untouched.
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_UINT32) return std::nullopt;
  dbus_uint32_t value = 0;
  dbus_message_iter_get_basic(iter, &value);
  return value;
}

void apply(unsigned portal_value) {
  int dark = prefer_dark_for_portal_value(portal_value);
  // Only 1 and 2 change anything: 0 (no preference) or an unknown value maps to -1, so the current
  // theme's setting stands.
  if (dark < 0) return;
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE,
               nullptr);
}

std::optional<unsigned> read_portal(DBusConnection* bus) {
  MessagePtr call(
      dbus_message_new_method_call(kPortalName, kPortalPath, kSettingsInterface, "Read"));
  if (!call) return std::nullopt;
  const char* ns = kNamespace;
  const char* key = kKey;
  dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &ns, DBUS_TYPE_STRING, &key,
                           DBUS_TYPE_INVALID);
  DBusError error;
  dbus_error_init(&error);
  MessagePtr reply(
      dbus_connection_send_with_reply_and_block(bus, call.get(), kReadTimeoutMs, &error));
  dbus_error_free(&error);
  if (!reply) return std::nullopt;
  DBusMessageIter iter;
  if (!dbus_message_iter_init(reply.get(), &iter)) return std::nullopt;
  return read_uint32(&iter);
}

DBusHandlerResult on_signal(DBusConnection*, DBusMessage* message, void*) {
  if (!dbus_message_is_signal(message, kSettingsInterface, "SettingChanged")) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  DBusMessageIter iter;
  const char* ns = nullptr;
  const char* key = nullptr;
  if (!dbus_message_iter_init(message, &iter) ||
      dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  dbus_message_iter_get_basic(&iter, &ns);
  if (!dbus_message_iter_next(&iter) || dbus_message_iter_get_arg_type(&iter) != DBUS_TYPE_STRING) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  dbus_message_iter_get_basic(&iter, &key);
  // The match rule filters on arg0 only, so the key is checked here. A third argument, the value,
  // must also follow.
  if (g_strcmp0(ns, kNamespace) != 0 || g_strcmp0(key, kKey) != 0 ||
      !dbus_message_iter_next(&iter)) {
    return DBUS_HANDLER_RESULT_NOT_YET_HANDLED;
  }
  // The signal counts as handled once namespace and key match, even when its value is not a uint32
  // and nothing is applied.
  if (std::optional<unsigned> value = read_uint32(&iter)) apply(*value);
  return DBUS_HANDLER_RESULT_HANDLED;
}

gboolean on_bus_readable(gint, GIOCondition condition, gpointer bus_ptr) {
  auto* bus = static_cast<DBusConnection*>(bus_ptr);
  // A hang-up or error removes the watch, and no later change is followed.
  if (condition & (G_IO_HUP | G_IO_ERR)) return G_SOURCE_REMOVE;
  // A timeout of 0 reads only what is already waiting. Each dispatch then runs the filter
  // (on_signal) for one queued message, and the loop repeats until none remain.
  dbus_connection_read_write(bus, 0);
  while (dbus_connection_dispatch(bus) == DBUS_DISPATCH_DATA_REMAINS) {
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

int prefer_dark_for_portal_value(unsigned value) {
  if (value == 1) return 1;
  if (value == 2) return 0;
  return -1;
}

bool desktop_prefers_dark() {
  gboolean prefer_dark = FALSE;
  char* theme = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &prefer_dark,
               "gtk-theme-name", &theme, nullptr);
  GCharPtr theme_name(theme);
  // Either setting makes it dark; for example, a theme named "Adwaita-dark" counts even with
  // prefer-dark FALSE.
  return prefer_dark || (theme_name && g_str_has_suffix(theme_name.get(), "-dark"));
}

void follow_desktop_color_scheme() {
  if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) return;  // no session bus: GTK's settings stand
  DBusError error;
  dbus_error_init(&error);
  // A private connection of our own: the bus connection lives as long as the process.
  PrivateBusPtr owned(dbus_bus_get_private(DBUS_BUS_SESSION, &error));
  dbus_error_free(&error);
  if (!owned) return;
  // Without this, libdbus would end the whole process when the session bus disconnects.
  dbus_connection_set_exit_on_disconnect(owned.get(), FALSE);
  std::optional<unsigned> value = read_portal(owned.get());
  // Without a first answer the portal is taken as absent, and no signal watch is installed.
  if (!value) return;
  apply(*value);
  DBusConnection* bus = owned.release();  // kept for the signal watch below, never closed
  dbus_bus_add_match(bus,
                     "type='signal',interface='org.freedesktop.portal.Settings',"
                     "member='SettingChanged',arg0='org.freedesktop.appearance'",
                     nullptr);
  dbus_connection_add_filter(bus, on_signal, nullptr, nullptr);
  int fd = -1;
  // With no Unix socket to watch, the filter is added but no message is ever read.
  if (dbus_connection_get_unix_fd(bus, &fd)) {
    g_unix_fd_add(fd, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_bus_readable, bus);
  }
}

}  // namespace qv
