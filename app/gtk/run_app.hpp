// Start-up of the desktop application: build the compiled-in configuration, open the window on
// the embedded interface, set up the folders, and run the GTK main loop on the main thread.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app_state.hpp"
#include "instance.hpp"

namespace quorvane::app {

// Runs the application; answers the process's exit code: the loop's (0) after a normal quit,
// 101 after a start-up failure (its message has gone to standard error).
// The one argument it reads is --automation (see AppContext::automation); others are ignored.
int run_app(int argc, char** argv);

// The set-up hook: resolves and creates the folders, claims the data folder for this process
// (kept in `claim` for the life of the application), prints the start-up line and answers the
// state to register, or the one line for standard error that ends the start.
std::expected<AppState, std::string> setup_app_folders(std::optional<DataFolderClaim>& claim);

}  // namespace quorvane::app
