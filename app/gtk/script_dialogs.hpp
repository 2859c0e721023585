// Native message boxes for the page's script dialogs.
#pragma once

#include <webkit2/webkit2.h>

namespace quorvane::app {

// The view's alert and confirm become modal message boxes over its window; other script dialogs
// keep WebKit's own handling.
void connect_script_dialogs(WebKitWebView* view);

}  // namespace quorvane::app
