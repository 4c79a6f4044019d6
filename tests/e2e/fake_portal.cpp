// Test tool: a desktop settings portal on the session bus that answers one setting,
// org.freedesktop.appearance color-scheme, with the value given (1 prefers dark, 2 light).
// Prints "ready" once it owns the portal's name.
//   qv-e2e-fake-portal 1
#include <gio/gio.h>

#include <cstdio>
#include <cstdlib>

namespace {

// D-Bus introspection XML for the one interface served: Read takes a namespace and a key and
// returns a variant, and a version property is declared.
constexpr const char kInterface[] = R"xml(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)xml";

// Set once in main before the main loop runs; on_call only reads it afterwards.
guint32 g_value = 0;

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const char* ns = nullptr;
  const char* key = nullptr;
  // The &s format borrows the strings from parameters, so ns and key stay valid only as long as
  // parameters does.
  g_variant_get(parameters, "(&s&s)", &ns, &key);
  if (g_strcmp0(method, "Read") != 0 || g_strcmp0(ns, "org.freedesktop.appearance") != 0 ||
      g_strcmp0(key, "color-scheme") != 0) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                               "no such setting");
    return;
  }
  // Read answers the value wrapped in a second variant.
  g_dbus_method_invocation_return_value(
      invocation, g_variant_new("(v)", g_variant_new_variant(g_variant_new_uint32(g_value))));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: qv-e2e-fake-portal VALUE\n", stderr);
    return 2;
  }
  g_value = guint32(std::strtoul(argv[1], nullptr, 10));
  GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kInterface, nullptr);
  // Only method calls get a handler. Static storage lets the capture-less lambda below refer to
  // the table, and capture-less lambdas convert to the plain function pointers GLib expects.
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // The object is registered when the bus connection arrives, before the name is acquired, so
  // "ready" is printed only once calls to the name can reach on_call. Losing the name, or failing
  // to get it, exits with status 1.
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* bus, const char*, gpointer data) {
        g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop",
                                          static_cast<GDBusNodeInfo*>(data)->interfaces[0], &vtable,
                                          nullptr, nullptr, nullptr);
      },
      [](GDBusConnection*, const char*, gpointer) {
        std::puts("ready");
        std::fflush(stdout);
      },
      [](GDBusConnection*, const char*, gpointer) { std::exit(1); }, info, nullptr);
  g_main_loop_run(loop);
  return 0;
}
