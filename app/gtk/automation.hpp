// Automation of the window by a WebDriver session, for tests.
#pragma once

#include <webkit2/webkit2.h>

#include "main_window.hpp"

namespace quorvane::app {

// Lets a WebDriver session start on the web context; the session drives `window`'s web view.
void allow_automation(WebKitWebContext* web_context, MainWindow& window);

}  // namespace quorvane::app
