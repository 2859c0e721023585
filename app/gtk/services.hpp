// The shell's own services for the page, beside the three application commands: native file
// and message dialogs, opening a URL with the system handler, revealing a file in the file
// manager, the window theme, and moving or maximising the window from a drag region.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "shell_commands.hpp"

namespace quorvane::app {

// What the services act on: the application window, the parent of their dialogs, and the way to
// set its theme ("light", "dark", or none to follow the system again). The window hands these
// over rather than itself, so the services need not know the window's class.
struct ServiceTarget {
  GtkWindow* window = nullptr;
  std::function<void(std::optional<std::string>)> set_theme;
};

// Serves `dialog.open`, `dialog.save`, `dialog.message`, `opener.openUrl`, `opener.revealPath`,
// `window.setTheme`, `window.startDragging` and `window.toggleMaximize`; answers false for any
// other name without calling `respond`.
bool serve_shell_service(const ServiceTarget& target, const std::string& command,
                         const nlohmann::json& payload, const Respond& respond);

// A window shows one dialog at a time, whichever way it opens (the page's requests, its script
// dialogs): one asked for while another is open is answered at once as cancelled. A button
// clicked twice before its dialog showed would otherwise open two, and the page act twice.
bool window_dialog_open(GtkWindow* window);
// Marks the window's dialog as open, held by `owner` until it releases it; `dismiss` closes it
// as cancelled, answering whoever asked for it.
void hold_window_dialog(GtkWindow* window, const void* owner, std::function<void()> dismiss);
void release_window_dialog(GtkWindow* window, const void* owner);
// Closes the window's open dialog, if any, as cancelled. A close of the window withdraws it, so
// that the close's own question can show.
void dismiss_window_dialog(GtkWindow* window);

// Opens an http, https, mailto or tel URL with the system handler; other schemes are refused.
bool open_with_system_handler(const std::string& url);

}  // namespace quorvane::app
