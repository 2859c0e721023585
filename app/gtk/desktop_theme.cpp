/*
 * Follows the desktop's color-scheme setting through the portal's Settings interface on the
 * session bus, and hands the callback an optional dark flag. The constructor starts an
 * asynchronous proxy creation. on_proxy keeps the proxy, subscribes to its signals and issues one
 * Read. on_read, for the first answer, and on_signal, for each later change, both pass the value
 * to report, which converts it and calls changed_. One cancellable is shared by every pending
 * call, so the destructor can end them before the object goes away.
 */
#include "desktop_theme.hpp"

#include <cstring>
#include <utility>

#include "appearance.hpp"

namespace quorvane::app {
namespace {

constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";

// Portals wrap the value in one variant, older ones in two.
GVariant* unwrap(GVariant* value) {
  // An extra reference lets the loop drop one per level in the same way, and the caller always
  // unrefs what it gets back, even when nothing was unwrapped.
  GVariant* current = g_variant_ref(value);
  while (g_variant_is_of_type(current, G_VARIANT_TYPE_VARIANT)) {
    GVariant* inner = g_variant_get_variant(current);
    g_variant_unref(current);
    current = inner;
  }
  return current;
}

// A desktop session always announces its bus. Without one, asking for the session bus would make
// GLib start a bus of its own (autolaunch), which outlives the window: follow nothing instead.
bool session_bus_announced() {
  if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return true;
  const gchar* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr) return false;
  gchar* socket = g_build_filename(runtime, "bus", nullptr);
  const bool exists = g_file_test(socket, G_FILE_TEST_EXISTS);
  g_free(socket);
  return exists;
}

}  // namespace

DesktopTheme::DesktopTheme(std::function<void(std::optional<bool>)> changed)
    : changed_(std::move(changed)), cancellable_(g_cancellable_new()) {
  // No announced bus means no proxy is made, so changed_ is never called.
  if (!session_bus_announced()) return;
  g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr,
                           "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                           "org.freedesktop.portal.Settings", cancellable_, on_proxy, this);
}

DesktopTheme::~DesktopTheme() {
  // Cancelling first makes a pending on_proxy or on_read get a null result and return before it
  // touches this; disconnecting stops on_signal from reaching a freed object.
  g_cancellable_cancel(cancellable_);
  if (proxy_ != nullptr) {
    g_signal_handlers_disconnect_by_data(proxy_, this);
    g_object_unref(proxy_);
  }
  g_object_unref(cancellable_);
}

void DesktopTheme::on_proxy(GObject*, GAsyncResult* result, gpointer self) {
  GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, nullptr);
  // On cancellation self may already be destroyed, so return before casting it.
  if (proxy == nullptr) return;  // no session bus: cancelled or nothing to follow
  auto* theme = static_cast<DesktopTheme*>(self);
  theme->proxy_ = proxy;
  g_signal_connect(proxy, "g-signal", G_CALLBACK(on_signal), theme);
  g_dbus_proxy_call(proxy, "Read", g_variant_new("(ss)", kNamespace, kKey), G_DBUS_CALL_FLAGS_NONE,
                    -1, theme->cancellable_, on_read, theme);
}

void DesktopTheme::on_read(GObject* source, GAsyncResult* result, gpointer self) {
  GVariant* answer = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), result, nullptr);
  if (answer == nullptr) return;  // no portal, or it does not know the key
  // Read answers a one-element tuple whose child is the variant-wrapped value.
  GVariant* value = g_variant_get_child_value(answer, 0);
  static_cast<DesktopTheme*>(self)->report(value);
  g_variant_unref(value);
  g_variant_unref(answer);
}

void DesktopTheme::on_signal(GDBusProxy*, gchar*, gchar* signal, GVariant* parameters,
                             gpointer self) {
  if (std::strcmp(signal, "SettingChanged") != 0) return;
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) return;
  const gchar* name_space = nullptr;
  const gchar* key = nullptr;
  GVariant* value = nullptr;
  // The &s strings are borrowed from parameters, but v yields a new reference, which is why value
  // is unrefed after the comparison.
  g_variant_get(parameters, "(&s&sv)", &name_space, &key, &value);
  if (std::strcmp(name_space, kNamespace) == 0 && std::strcmp(key, kKey) == 0) {
    static_cast<DesktopTheme*>(self)->report(value);
  }
  g_variant_unref(value);
}

void DesktopTheme::report(GVariant* value) {
  GVariant* plain = unwrap(value);
  std::optional<bool> dark;
  // Any other type leaves dark empty, so the callback hears "no preference" rather than nothing.
  if (g_variant_is_of_type(plain, G_VARIANT_TYPE_UINT32)) {
    dark = dark_from_color_scheme(g_variant_get_uint32(plain));
  }
  g_variant_unref(plain);
  changed_(dark);
}

}  // namespace quorvane::app
