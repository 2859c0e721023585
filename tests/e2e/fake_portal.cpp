// Test tool of the desktop smoke test: a stand-in for the desktop portal's settings on a private
// session bus. It answers the appearance "color-scheme" with the value given on the command line,
// and each line read from standard input sets a new value and announces it, as a desktop does
// when the user switches between light and dark. Other settings are unknown to it.
//
// usage: fake_portal VALUE   (0 no preference, 1 dark, 2 light)
#include <gio/gio.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="Read"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="v" direction="out"/></method>
    <signal name="SettingChanged"><arg type="s"/><arg type="s"/><arg type="v"/></signal>
  </interface>
</node>)";

struct Portal {
  guint32 value = 0;
  GDBusConnection* connection = nullptr;
  GMainLoop* loop = nullptr;
};

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  if (std::strcmp(method, "Read") == 0) g_variant_get(parameters, "(&s&s)", &name_space, &key);
  if (name_space != nullptr && std::strcmp(name_space, "org.freedesktop.appearance") == 0 &&
      std::strcmp(key, "color-scheme") == 0) {
    // The portal's answer wraps the value twice, as the older portals do.
    GVariant* inner = g_variant_new_variant(g_variant_new_uint32(portal->value));
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", inner));
    return;
  }
  g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                             "Requested setting not found");
}

gboolean on_line(GIOChannel* channel, GIOCondition, gpointer data) {
  auto* portal = static_cast<Portal*>(data);
  gchar* line = nullptr;
  if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
    g_main_loop_quit(portal->loop);
    return G_SOURCE_REMOVE;
  }
  portal->value = static_cast<guint32>(std::strtoul(line, nullptr, 10));
  g_free(line);
  g_dbus_connection_emit_signal(portal->connection, nullptr, "/org/freedesktop/portal/desktop",
                                "org.freedesktop.portal.Settings", "SettingChanged",
                                g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                              g_variant_new_uint32(portal->value)),
                                nullptr);
  return G_SOURCE_CONTINUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    g_printerr("usage: fake_portal VALUE\n");
    return 2;
  }
  Portal portal;
  portal.value = static_cast<guint32>(std::strtoul(argv[1], nullptr, 10));
  portal.loop = g_main_loop_new(nullptr, FALSE);
  portal.connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (portal.connection == nullptr) return 1;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(portal.connection, "/org/freedesktop/portal/desktop",
                                    node->interfaces[0], &vtable, &portal, nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      portal.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", 4u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (owned == nullptr) return 1;
  g_variant_unref(owned);
  g_print("ready\n");
  GIOChannel* input = g_io_channel_unix_new(0);
  g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_line, &portal);
  g_main_loop_run(portal.loop);
  return 0;
}
