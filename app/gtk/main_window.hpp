// The application window `main`: a GTK window whose whole surface is one web view showing the
// embedded interface, with the window buttons drawn over the page's top-left corner. It owns the
// page's command channel: requests arrive here on the main thread, engine and host work goes to
// the worker pool, and answers return to the page on the main thread. The class is defined
// across one file per concern: main_window.cpp (construction), channel.cpp (dispatch),
// closing.cpp (the close round) and web_process_recovery.cpp (the web process's end).
#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <string>

#include "app_state.hpp"
#include "appearance.hpp"
#include "pieces.hpp"
#include "desktop_theme.hpp"
#include "shell_commands.hpp"
#include "web_process.hpp"
#include "worker_pool.hpp"

namespace quorvane::app {

// The compiled-in configuration that start-up builds before the loop runs.
struct AppContext {
  GdkPixbuf* window_icon = nullptr;  // 32 x 32, owned
  // Started with --automation: a WebDriver session (WebKitWebDriver) may drive the window's web
  // view. Only tests start the application so.
  bool automation = false;
};

class MainWindow {
 public:
  MainWindow(const AppContext& context, WorkerPool& pool);
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // The first registration wins.
  void register_state(AppState state);
  const std::optional<AppState>& state() const { return state_; }
  GtkWindow* window() const { return GTK_WINDOW(window_); }
  WebKitWebView* view() const { return view_; }

  // Answers one request of the page (already checked to come from the embedded interface).
  void dispatch(const std::string& command, const nlohmann::json& payload, Respond respond);
  // The page's engine request handed to a worker unparsed; false when it must be parsed here.
  bool dispatch_engine_text(std::string& message, const Respond& respond);
  // The page's host request handed to a worker unparsed; false when it must be parsed here.
  bool dispatch_host_text(std::string& message, const Respond& respond);

  // A new number for a large answer handed to the web process (channel.cpp); main thread only.
  double next_answer_number() { return ++answers_handed_; }
  // The page's large requests under way in pieces (channel.cpp); main thread only. A new
  // document drops them.
  RequestPieces& request_pieces() { return request_pieces_; }

  // The page's theme choice ("light" or "dark"); none follows the desktop's preference.
  void set_theme(std::optional<std::string> theme);

  // Closing first lets the page save what is pending and answer whether the window may close
  // (it may ask the user). The page is waited for as long as it stays alive: every this long
  // it is asked for a sign of life, and a page that gives none within kClosePingMillis (hung),
  // or whose web process is gone, no longer holds the window open. The real-window closing
  // test reads both limits from here.
  static constexpr unsigned kCloseFlushMillis = 3000;
  static constexpr unsigned kClosePingMillis = 5000;

 private:
  static gboolean on_delete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static void on_flushed(GObject* source, GAsyncResult* result, gpointer self);
  static gboolean on_flush_timeout(gpointer self);
  static void on_close_ping(GObject* source, GAsyncResult* result, gpointer self);
  static gboolean on_close_ping_timeout(gpointer self);
  void end_close_round();
  void finish_close();
  void apply_theme() const;
  // The web process ended: the interface is loaded again, or the window gives up and says so.
  static void on_web_process_terminated(WebKitWebView* view,
                                        WebKitWebProcessTerminationReason reason, gpointer self);
  void show_gave_up();
  // Sends a request that a worker parsed as a command of the main thread back to be dispatched
  // here.
  Redispatch redispatch_here(const Respond& respond);

  WorkerPool& pool_;
  std::optional<AppState> state_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GtkWidget* overlay_ = nullptr;  // the view, with the window buttons over it
  bool closing_ = false;
  bool closed_ = false;
  GCancellable* close_calls_ = nullptr;  // the page calls of the close under way
  guint close_timer_ = 0;
  Appearance appearance_;
  std::unique_ptr<DesktopTheme> desktop_theme_;
  WebProcessRestarts restarts_;
  double answers_handed_ = 0;
  RequestPieces request_pieces_;
};

}  // namespace quorvane::app
