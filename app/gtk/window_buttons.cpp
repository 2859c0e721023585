// The close, minimise and maximise buttons drawn over the page, since the window's title bar is
// empty so that the page reaches its top edge.
#include "window_buttons.hpp"

namespace quorvane::app {

// The window buttons over the page's top-left corner (the page keeps that strip free).
GtkWidget* window_buttons(GtkWindow* window) {
  // Added for the whole default screen and scoped by class names. A button's label is transparent
  // until the pointer is over the box, and each button's class sets its background.
  static constexpr const char* kStyle =
      ".quorvane-window-buttons button { min-width: 14px; min-height: 14px; padding: 0;"
      " margin: 0 4px 0 0; border-radius: 7px; border: 1px solid alpha(black, 0.18);"
      " background: alpha(currentColor, 0.16); box-shadow: none; font-size: 9px; color: "
      "transparent; }"
      ".quorvane-window-buttons:hover button { color: alpha(currentColor, 0.9); }"
      ".quorvane-window-buttons button.close { background: #e5534b; }"
      ".quorvane-window-buttons button.minimize { background: #d9a520; }"
      ".quorvane-window-buttons button.maximize { background: #3fa34d; }"
      ".titlebar.quorvane-titlebar { min-height: 0; padding: 0; margin: 0; border: none;"
      " box-shadow: none; background: none; }";
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  // Application priority places these rules above the theme's. The screen keeps its own reference,
  // so the provider can be released right after.
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "quorvane-window-buttons");
  // Each entry gives a button its label, CSS class, tooltip and click handler.
  struct Button {
    const char* label;
    const char* style;
    const char* tooltip;
    GCallback action;
  };
  // The unary plus turns each capture-free lambda into a plain function pointer that G_CALLBACK
  // can cast. The window arrives as the signal's user data.
  const Button buttons[] = {
      {"\u2715", "close", "Close",
       G_CALLBACK(+[](GtkButton*, gpointer w) { gtk_window_close(GTK_WINDOW(w)); })},
      {"\u2013", "minimize", "Minimise",
       G_CALLBACK(+[](GtkButton*, gpointer w) { gtk_window_iconify(GTK_WINDOW(w)); })},
      {"+", "maximize", "Maximise", G_CALLBACK(+[](GtkButton*, gpointer w) {
         if (gtk_window_is_maximized(GTK_WINDOW(w))) {
           gtk_window_unmaximize(GTK_WINDOW(w));
         } else {
           gtk_window_maximize(GTK_WINDOW(w));
         }
       })},
  };
  for (const auto& spec : buttons) {
    GtkWidget* button = gtk_button_new_with_label(spec.label);
    // A button that cannot take focus leaves the keyboard focus where it was when clicked.
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_tooltip_text(button, spec.tooltip);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), spec.style);
    g_signal_connect(button, "clicked", spec.action, window);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  }
  // The box is pinned to the top-left corner, 13 px in and 12 px down, instead of stretching
  // across the overlay.
  gtk_widget_set_halign(box, GTK_ALIGN_START);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_start(box, 13);
  gtk_widget_set_margin_top(box, 12);
  return box;
}

}  // namespace quorvane::app
