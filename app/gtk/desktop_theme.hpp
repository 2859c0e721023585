// Follows the desktop's light or dark preference through the desktop portal's settings, read at
// start and again whenever the desktop announces a change. Without a portal (no session bus, or
// a desktop that has none) it stays silent and the toolkit's setting stands.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <optional>

namespace quorvane::app {

class DesktopTheme {
 public:
  // `changed` receives the desktop's preference (none when it states none), on the main thread.
  explicit DesktopTheme(std::function<void(std::optional<bool>)> changed);
  ~DesktopTheme();
  DesktopTheme(const DesktopTheme&) = delete;
  DesktopTheme& operator=(const DesktopTheme&) = delete;

 private:
  static void on_proxy(GObject* source, GAsyncResult* result, gpointer self);
  static void on_read(GObject* source, GAsyncResult* result, gpointer self);
  static void on_signal(GDBusProxy* proxy, gchar* sender, gchar* signal, GVariant* parameters,
                        gpointer self);
  void report(GVariant* value);

  std::function<void(std::optional<bool>)> changed_;
  GCancellable* cancellable_ = nullptr;
  GDBusProxy* proxy_ = nullptr;
};

}  // namespace quorvane::app
