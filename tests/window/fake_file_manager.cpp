// Test tool of the real-window suite: a stand-in for the desktop's file manager on a private
// session bus. It owns org.freedesktop.FileManager1 and prints one line for each item that an
// application asks it to show, "ShowItems URI", so a test can see what "Show in Folder" asked
// for. It prints "ready" once it owns the name.
//
// usage: fake_file_manager
#include <gio/gio.h>

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* kIntrospection = R"(<node>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
    <method name="ShowFolders"><arg type="as" direction="in"/><arg type="s" direction="in"/></method>
  </interface>
</node>)";

void on_call(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  GVariantIter* uris = nullptr;
  const gchar* startup = nullptr;
  g_variant_get(parameters, "(as&s)", &uris, &startup);
  const gchar* uri = nullptr;
  while (g_variant_iter_next(uris, "&s", &uri)) g_print("%s %s\n", method, uri);
  g_variant_iter_free(uris);
  std::fflush(stdout);
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

}  // namespace

int main() {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  GDBusConnection* connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (connection == nullptr) return 1;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  static const GDBusInterfaceVTable vtable = {on_call, nullptr, nullptr, {}};
  g_dbus_connection_register_object(connection, "/org/freedesktop/FileManager1",
                                    node->interfaces[0], &vtable, nullptr, nullptr, nullptr);
  GVariant* owned = g_dbus_connection_call_sync(
      connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
      "RequestName", g_variant_new("(su)", "org.freedesktop.FileManager1", 4u), nullptr,
      G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr);
  if (owned == nullptr) return 1;
  g_variant_unref(owned);
  g_print("ready\n");
  std::fflush(stdout);
  g_main_loop_run(loop);
  return 0;
}
