// The shell's own services for the page, beside the three application commands: native file
// and message dialogs, opening a URL with the system handler, revealing a file in the file
// manager, the window theme, and moving or maximising the window from a drag region.
#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "main_window.hpp"

namespace quorvane::app {

// Serves `dialog.open`, `dialog.save`, `dialog.message`, `opener.openUrl`, `opener.revealPath`,
// `window.setTheme`, `window.startDragging` and `window.toggleMaximize`; answers false for any
// other name without calling `respond`.
bool serve_shell_service(MainWindow& window, const std::string& command,
                         const nlohmann::json& payload, const Respond& respond);

// "light", "dark", or none to follow the system again.
void set_window_theme(MainWindow& window, const std::optional<std::string>& theme);

// Opens an http, https, mailto or tel URL with the system handler; other schemes are refused.
bool open_with_system_handler(const std::string& url);

}  // namespace quorvane::app
