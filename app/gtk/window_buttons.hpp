// The window's own buttons and the style of its empty title bar.
#pragma once

#include <gtk/gtk.h>

namespace quorvane::app {

// The window buttons over the page's top-left corner (the page keeps that strip free), acting on
// `window`. Also installs the screen's style for them and for the empty title bar.
GtkWidget* window_buttons(GtkWindow* window);

}  // namespace quorvane::app
