// The web view's navigation, new-window and context-menu policy.
#pragma once

#include <webkit2/webkit2.h>

namespace quorvane::app {

// Lets the view load only the embedded interface, sends allowed outside links to the system's
// handler, refuses second views and keeps only the editing entries of the context menu.
void connect_page_policy(WebKitWebView* view);

}  // namespace quorvane::app
