// The embedded files' URI scheme, "quorvane:", which serves the interface compiled into the
// program.
#pragma once

#include <webkit2/webkit2.h>

#include "main_window.hpp"

namespace quorvane::app {

// Registers the scheme on the web context, secure and CORS-enabled; only `window`'s web view is
// served.
void register_embedded_scheme(WebKitWebContext* web_context, MainWindow& window);

}  // namespace quorvane::app
