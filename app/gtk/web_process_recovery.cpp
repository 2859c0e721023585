// The web process's end: the interface is loaded again, unless it ended too often in a short
// while, in which case the window says it gave up.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>

#include "main_window.hpp"
#include "web_process.hpp"

namespace quorvane::app {

void MainWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                           gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  // A window on its way out has nothing left to show.
  if (window->closing_ || window->closed_) return;
  const WebProcessEnd end = reason == WEBKIT_WEB_PROCESS_CRASHED ? WebProcessEnd::crashed
                            : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT
                                ? WebProcessEnd::out_of_memory
                                : WebProcessEnd::ended;
  // A line for whoever reads the program's output after a report of a blank or lost window.
  if (!window->restarts_.reload_after_end(std::chrono::steady_clock::now())) {
    fmt::print(stderr, "quorvane: the web process ended ({}) too often; not starting it again\n",
               end_word(end));
    window->show_gave_up();
    return;
  }
  fmt::print(stderr, "quorvane: the web process ended ({}); loading the interface again\n",
             end_word(end));
  // The page reads the workspace back from disk; what lived only in the ended process is gone,
  // and the address tells the page to say so.
  webkit_web_view_load_uri(window->view_, restart_url(end).c_str());
}

void MainWindow::show_gave_up() {
  GtkWidget* message = gtk_label_new(gave_up_text(restarts_.limit()).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(message), TRUE);
  gtk_label_set_max_width_chars(GTK_LABEL(message), 60);
  gtk_label_set_justify(GTK_LABEL(message), GTK_JUSTIFY_CENTER);
  gtk_label_set_selectable(GTK_LABEL(message), TRUE);
  gtk_widget_set_halign(message, GTK_ALIGN_CENTER);
  gtk_widget_set_valign(message, GTK_ALIGN_CENTER);
  gtk_widget_hide(GTK_WIDGET(view_));
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), message);
  // Below the window buttons, which stay usable.
  gtk_overlay_reorder_overlay(GTK_OVERLAY(overlay_), message, 0);
  gtk_widget_show(message);
}

}  // namespace quorvane::app
