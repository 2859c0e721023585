// The page's command channel: the script message handler "quorvane", through which the page
// sends its requests and receives their answers.
#pragma once

#include <webkit2/webkit2.h>

#include "main_window.hpp"

namespace quorvane::app {

// Registers the handler on the window's content manager; each request is answered through
// `window`'s dispatch.
void connect_channel(WebKitUserContentManager* content, MainWindow& window);

}  // namespace quorvane::app
