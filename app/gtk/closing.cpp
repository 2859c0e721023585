// Closing the window: the page first saves what is pending and says whether the window may
// close (it may ask the user). A page that stays alive is waited for; one that hangs, or whose
// web process is gone, no longer holds the window open.
#include "main_window.hpp"
#include "services.hpp"

namespace quorvane::app {

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->closed_) return FALSE;
  // A close under way (a save, or the page's question) is answered once.
  if (window->closing_) return TRUE;
  window->closing_ = true;
  // A dialog of the window that is still open (one the desktop's portal shows lets the window be
  // closed) goes as if cancelled: the page's own question must be able to show.
  dismiss_window_dialog(window->window());
  window->close_calls_ = g_cancellable_new();
  // The page saves what is pending and answers false to keep the window open.
  webkit_web_view_call_async_javascript_function(
      window->view_,
      "if (typeof window.__quorvaneBeforeClose !== 'function') return true;"
      " return (await window.__quorvaneBeforeClose()) !== false;",
      -1, nullptr, nullptr, nullptr, window->close_calls_, on_flushed, window);
  window->close_timer_ = g_timeout_add(kCloseFlushMillis, on_flush_timeout, window);
  return TRUE;
}

namespace {

// The page's answer to a close call: its value, or nothing once the close round has ended.
// `failed` tells an answer that never came (the page threw, or its process is gone).
JSCValue* close_answer(GObject* source, GAsyncResult* result, bool& failed, bool& over) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source),
                                                                          result, &error);
  over = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  failed = value == nullptr;
  if (error != nullptr) g_error_free(error);
  return value;
}

}  // namespace

void MainWindow::on_flushed(GObject* source, GAsyncResult* result, gpointer self) {
  bool failed = false;
  bool over = false;
  JSCValue* value = close_answer(source, result, failed, over);
  if (over) return;
  auto* window = static_cast<MainWindow*>(self);
  // Only a page that answers false keeps the window: one that cannot answer has nothing to save.
  const bool keep = !failed && jsc_value_is_boolean(value) && !jsc_value_to_boolean(value);
  if (value != nullptr) g_object_unref(value);
  if (keep) {
    window->end_close_round();
  } else {
    window->finish_close();
  }
}

// The page has not answered yet: it may be saving, or its question may be open. Whether it is
// alive is asked by a call of its own, which a hung page cannot answer either.
gboolean MainWindow::on_flush_timeout(gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  webkit_web_view_call_async_javascript_function(window->view_, "return true;", -1, nullptr,
                                                 nullptr, nullptr, window->close_calls_,
                                                 on_close_ping, window);
  window->close_timer_ = g_timeout_add(kClosePingMillis, on_close_ping_timeout, window);
  return G_SOURCE_REMOVE;
}

void MainWindow::on_close_ping(GObject* source, GAsyncResult* result, gpointer self) {
  bool failed = false;
  bool over = false;
  JSCValue* value = close_answer(source, result, failed, over);
  if (value != nullptr) g_object_unref(value);
  if (over) return;
  auto* window = static_cast<MainWindow*>(self);
  if (failed) {
    window->finish_close();
    return;
  }
  if (window->close_timer_ != 0) g_source_remove(window->close_timer_);
  window->close_timer_ = g_timeout_add(kCloseFlushMillis, on_flush_timeout, window);
}

gboolean MainWindow::on_close_ping_timeout(gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  window->close_timer_ = 0;
  // A hung page would otherwise keep its process busy after the window has gone.
  webkit_web_view_terminate_web_process(window->view_);
  window->finish_close();
  return G_SOURCE_REMOVE;
}

// Ends the close under way without closing: its calls are cancelled and its timer stopped, so
// that a late answer changes nothing and the next close starts afresh.
void MainWindow::end_close_round() {
  closing_ = false;
  if (close_timer_ != 0) {
    g_source_remove(close_timer_);
    close_timer_ = 0;
  }
  if (close_calls_ != nullptr) {
    g_cancellable_cancel(close_calls_);
    g_object_unref(close_calls_);
    close_calls_ = nullptr;
  }
}

void MainWindow::finish_close() {
  if (closed_) return;
  closed_ = true;
  end_close_round();
  gtk_widget_destroy(window_);
}

}  // namespace quorvane::app
