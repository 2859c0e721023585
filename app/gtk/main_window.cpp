// The window's construction: a GTK window with an empty title bar, its web view with its own
// storage, and the wiring of the channel, the URI scheme, the page's policy, its script dialogs,
// the window buttons, automation, closing and the web process's recovery, each in its own file.
// The window also keeps the page's theme choice together with the desktop's preference.
#include "main_window.hpp"

#include <memory>
#include <string>
#include <utility>

#include "automation.hpp"
#include "channel.hpp"
#include "navigation.hpp"
#include "policy.hpp"
#include "scheme.hpp"
#include "script_dialogs.hpp"
#include "window_buttons.hpp"

namespace quorvane::app {
namespace {

std::string user_folder(const gchar* base) { return std::string(base) + "/app.quorvane.desktop"; }

// The web process's module (web_extension/) is built beside the program, in a folder of its own
// that holds nothing else.
std::string web_extension_folder() {
  gchar* program = g_file_read_link("/proc/self/exe", nullptr);
  if (program == nullptr) return {};
  gchar* folder = g_path_get_dirname(program);
  std::string result = std::string(folder) + "/web-extension";
  g_free(folder);
  g_free(program);
  return result;
}

// Boxes that scroll inside the page (its long tables among them) scroll with the page's
// own painting instead of as layers of their own. The tables draw only the rows in view and fill
// them in as they scroll, so a separate layer gains nothing, and each such layer costs a backing
// store of its own, with its rounded clip, the first time it paints: a quarter to half a second
// for a page with a table when the display draws in software. Unknown to a WebKit without it.
void scroll_boxes_in_page(WebKitSettings* settings) {
  WebKitFeatureList* features = webkit_settings_get_all_features();
  for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
    WebKitFeature* feature = webkit_feature_list_get(features, i);
    if (g_strcmp0(webkit_feature_get_identifier(feature), "AsyncOverflowScrolling") == 0) {
      webkit_settings_set_feature_enabled(settings, feature, FALSE);
    }
  }
  webkit_feature_list_unref(features);
}

}  // namespace

MainWindow::MainWindow(const AppContext& context, WorkerPool& pool) : pool_(pool) {
  gboolean toolkit_dark = FALSE;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &toolkit_dark,
               nullptr);
  appearance_.toolkit_prefers_dark = toolkit_dark != FALSE;
  desktop_theme_ = std::make_unique<DesktopTheme>([this](std::optional<bool> dark) {
    appearance_.desktop_prefers_dark = dark;
    apply_theme();
  });

  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window_), std::string(kProductName).c_str());
  // The default size is the page's own; the smallest size is set on the web view below, since
  // geometry hints would count the window's frame and shadow and so let the page shrink below it.
  gtk_window_set_default_size(GTK_WINDOW(window_), kWindowWidth, kWindowHeight);
  if (context.window_icon != nullptr) gtk_window_set_icon(GTK_WINDOW(window_), context.window_icon);
  // An empty title bar: the window keeps its frame, shadow and resize edges, and the page
  // reaches up to the top edge.
  GtkWidget* titlebar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(titlebar), "quorvane-titlebar");
  gtk_window_set_titlebar(GTK_WINDOW(window_), titlebar);

  // The web view's own storage (the theme key) lives apart from the data folder, so that the
  // data folder holds only what the user's workspace puts there.
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", user_folder(g_get_user_config_dir()).c_str(), "base-cache-directory",
      user_folder(g_get_user_cache_dir()).c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data_manager);
  g_object_unref(data_manager);
  webkit_web_context_set_cache_model(web_context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_embedded_scheme(web_context, *this);
  // Without the module every answer still reaches the page, only large ones more slowly.
  if (const std::string modules = web_extension_folder(); !modules.empty()) {
    webkit_web_context_set_web_extensions_directory(web_context, modules.c_str());
    webkit_web_context_set_web_extensions_initialization_user_data(
        web_context, g_variant_new_string(std::string(kOrigin).c_str()));
  }

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (context.automation) {
    // Under a test the page also hands its store to the test's scripts, as the page does for
    // the end-to-end tests in a browser.
    WebKitUserScript* hook =
        webkit_user_script_new("window.__quorvaneTest = {};", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, hook);
    webkit_user_script_unref(hook);
  }
  connect_channel(content, *this);

  if (context.automation) allow_automation(web_context, *this);
  view_ = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager", content,
      "is-controlled-by-automation", context.automation ? TRUE : FALSE, nullptr));
  g_object_unref(content);
  g_object_unref(web_context);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  scroll_boxes_in_page(settings);

  connect_page_policy(view_);
  connect_script_dialogs(view_);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  // What a replaced document was still sending in pieces never ends: it is dropped.
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer self) {
                     if (event == WEBKIT_LOAD_COMMITTED) {
                       static_cast<MainWindow*>(self)->request_pieces().clear();
                     }
                   }),
                   this);

  overlay_ = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay_), GTK_WIDGET(view_));
  gtk_widget_set_size_request(overlay_, kWindowMinWidth, kWindowMinHeight);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), window_buttons(GTK_WINDOW(window_)));
  gtk_container_add(GTK_CONTAINER(window_), overlay_);

  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }),
                   nullptr);

  webkit_web_view_load_uri(view_, std::string(kStartUrl).c_str());
  gtk_widget_show_all(window_);
  gtk_window_present(GTK_WINDOW(window_));
}

void MainWindow::register_state(AppState state) {
  if (state_) return;
  state_ = std::move(state);
}

void MainWindow::set_theme(std::optional<std::string> theme) {
  appearance_.chosen = std::move(theme);
  apply_theme();
}

void MainWindow::apply_theme() const {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               window_is_dark(appearance_) ? TRUE : FALSE, nullptr);
}

}  // namespace quorvane::app
