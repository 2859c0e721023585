// The window, its web view, the embedded files' URI scheme, navigation rules and the command
// channel. The page posts each request as JSON text, {"command": NAME, "payload": {...}}, to the
// message handler "quorvane" and receives {"ok": VALUE} or {"error": TEXT} as text, which the
// page reads without losing large integers.
#include "main_window.hpp"

#include <libsoup/soup.h>

#include <array>
#include <chrono>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "assets.hpp"
#include "bounded_json.hpp"
#include "navigation.hpp"
#include "services.hpp"

namespace quorvane::app {
namespace {

constexpr const char* kHandlerName = "quorvane";

// One request's reply channel. Answers may be produced on a worker thread; they are carried to
// the main thread, where the page's promise is settled and the WebKit objects are released.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

struct Delivery {
  PendingReply* pending;
  GBytes* envelope;
};

// The answer's envelope as bytes that own its text. Made on the answering thread, so the main
// thread only hands it to the page; a large value is moved into its envelope, not copied.
GBytes* envelope_bytes(ShellAnswer answer) {
  auto* text = new std::string(envelope_text(std::move(answer)));
  return g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer owner) { delete static_cast<std::string*>(owner); },
      text);
}

gboolean deliver(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  // From bytes of known length: for an answer of megabytes this is several times quicker than
  // from a C string, which is measured and decoded on its own.
  JSCValue* value = jsc_value_new_string_from_bytes(delivery->pending->context, delivery->envelope);
  g_bytes_unref(delivery->envelope);
  webkit_script_message_reply_return_value(delivery->pending->reply, value);
  g_object_unref(value);
  webkit_script_message_reply_unref(delivery->pending->reply);
  g_object_unref(delivery->pending->context);
  delete delivery->pending;
  delete delivery;
  return G_SOURCE_REMOVE;
}

// Settles the page's promise exactly once, from any thread.
Respond respond_to(WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending = new PendingReply{webkit_script_message_reply_ref(reply),
                                   static_cast<JSCContext*>(g_object_ref(context))};
  return [pending](ShellAnswer answer) {
    g_idle_add(deliver, new Delivery{pending, envelope_bytes(std::move(answer))});
  };
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  Respond respond = respond_to(reply, jsc_value_get_context(value));
  constexpr const char* kForeign = "commands are accepted only from the embedded interface";
  const char* uri = webkit_web_view_get_uri(window->view());
  if (uri == nullptr || !is_embedded_url(uri) || !jsc_value_is_string(value)) {
    respond({false, kForeign});
    return TRUE;
  }
  // No other frame holds a document (see allows_document), so the message is the interface's.
  char* raw = jsc_value_to_string(value);
  std::string message(raw);
  g_free(raw);
  // An engine request goes to a worker unparsed: the page's live previews carry the whole
  // workspace, and parsing it here would hold up the window.
  if (window->dispatch_engine_text(message, 0, message.size(), respond)) return TRUE;
  // So does a host request: the automatic save carries the whole workspace too, and while the
  // window parsed it, every answer waiting to be delivered here would wait with it.
  if (window->dispatch_host_text(message, respond)) return TRUE;
  auto request = parse_bounded_json(message);
  if (!request) {
    respond({false, request.error()});
    return TRUE;
  }
  const auto command = request->is_object() ? request->find("command") : request->end();
  if (!request->is_object() || command == request->end() || !command->is_string()) {
    respond({false, "a request names its command"});
    return TRUE;
  }
  const auto payload = request->find("payload");
  window->dispatch(command->get<std::string>(),
                   payload == request->end() ? nlohmann::json::object() : *payload, respond);
  return TRUE;
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<EmbeddedContent> content;
  if (webkit_uri_scheme_request_get_web_view(request) == window->view()) {
    if (auto path = embedded_path_of(uri)) content = read_embedded_file(*path);
  }
  if (!content) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no embedded file at %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = content->bytes.size();
  GBytes* bytes = g_bytes_new(content->bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, std::string(content->media_type).c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(content_security_policy()).c_str());
  soup_message_headers_append(headers, "Content-Type", std::string(content->media_type).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

NavigationRequest navigation_request_of(WebKitNavigationAction* action, const char* uri,
                                        bool new_window) {
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  return NavigationRequest{
      .url = uri == nullptr ? "" : uri,
      .new_window = new_window,
      .link_click = webkit_navigation_action_get_navigation_type(action) ==
                    WEBKIT_NAVIGATION_TYPE_LINK_CLICKED,
      .button = webkit_navigation_action_get_mouse_button(action),
      .ctrl = (modifiers & GDK_CONTROL_MASK) != 0,
      .shift = (modifiers & GDK_SHIFT_MASK) != 0,
      .meta = (modifiers & (GDK_META_MASK | GDK_SUPER_MASK)) != 0,
      .alt = (modifiers & GDK_MOD1_MASK) != 0,
  };
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
    const bool main_frame = webkit_response_policy_decision_is_main_frame_main_resource(response);
    if (allows_document(main_frame, uri == nullptr ? "" : uri)) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool new_window = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION;
  switch (decide_navigation(navigation_request_of(action, uri, new_window))) {
    case NavigationVerdict::allow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::open_externally:
      open_with_system_handler(uri);
      webkit_policy_decision_ignore(decision);
      break;
    case NavigationVerdict::refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  return TRUE;
}

// The page never opens a second web view.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

// Only editing entries stay in the context menu: nothing that reloads, navigates or downloads.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                         gpointer) {
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  for (GList* at = items; at != nullptr; at = at->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
    switch (webkit_context_menu_item_get_stock_action(item)) {
      case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      case WEBKIT_CONTEXT_MENU_ACTION_CUT:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
      case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
        break;
      default:
        webkit_context_menu_remove(menu, item);
    }
  }
  g_list_free(items);
  return webkit_context_menu_get_n_items(menu) == 0;
}

struct ScriptDialog {
  WebKitScriptDialog* dialog;
};

void on_script_dialog_response(GtkDialog* box, gint response, gpointer data) {
  auto* pending = static_cast<ScriptDialog*>(data);
  if (webkit_script_dialog_get_dialog_type(pending->dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM) {
    webkit_script_dialog_confirm_set_confirmed(pending->dialog, response == GTK_RESPONSE_OK);
  }
  webkit_script_dialog_close(pending->dialog);
  webkit_script_dialog_unref(pending->dialog);
  delete pending;
  gtk_widget_destroy(GTK_WIDGET(box));
}

// The page's alert and confirm become native message boxes.
gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer) {
  const auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWidget* box = gtk_message_dialog_new(
      GTK_WINDOW(toplevel), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION,
      type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK : GTK_BUTTONS_OK_CANCEL, "%s",
      webkit_script_dialog_get_message(dialog));
  gtk_window_set_title(GTK_WINDOW(box), "Quorvane");
  g_signal_connect(box, "response", G_CALLBACK(on_script_dialog_response),
                   new ScriptDialog{webkit_script_dialog_ref(dialog)});
  gtk_widget_show(box);
  return TRUE;
}

// The window buttons over the page's top-left corner (the page keeps that strip free).
GtkWidget* window_buttons(GtkWindow* window) {
  static constexpr const char* kStyle =
      ".quorvane-window-buttons button { min-width: 14px; min-height: 14px; padding: 0;"
      " margin: 0 4px 0 0; border-radius: 7px; border: 1px solid alpha(black, 0.18);"
      " background: alpha(currentColor, 0.16); box-shadow: none; font-size: 9px; color: transparent; }"
      ".quorvane-window-buttons:hover button { color: alpha(currentColor, 0.9); }"
      ".quorvane-window-buttons button.close { background: #e5534b; }"
      ".quorvane-window-buttons button.minimize { background: #d9a520; }"
      ".quorvane-window-buttons button.maximize { background: #3fa34d; }"
      ".titlebar.quorvane-titlebar { min-height: 0; padding: 0; margin: 0; border: none;"
      " box-shadow: none; background: none; }";
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(box), "quorvane-window-buttons");
  struct Button {
    const char* label;
    const char* style;
    const char* tooltip;
    GCallback action;
  };
  const Button buttons[] = {
      {"\u2715", "close", "Close", G_CALLBACK(+[](GtkButton*, gpointer w) { gtk_window_close(GTK_WINDOW(w)); })},
      {"\u2013", "minimize", "Minimise",
       G_CALLBACK(+[](GtkButton*, gpointer w) { gtk_window_iconify(GTK_WINDOW(w)); })},
      {"+", "maximize", "Maximise",
       G_CALLBACK(+[](GtkButton*, gpointer w) {
         if (gtk_window_is_maximized(GTK_WINDOW(w))) {
           gtk_window_unmaximize(GTK_WINDOW(w));
         } else {
           gtk_window_maximize(GTK_WINDOW(w));
         }
       })},
  };
  for (const auto& spec : buttons) {
    GtkWidget* button = gtk_button_new_with_label(spec.label);
    gtk_widget_set_can_focus(button, FALSE);
    gtk_widget_set_tooltip_text(button, spec.tooltip);
    gtk_style_context_add_class(gtk_widget_get_style_context(button), spec.style);
    g_signal_connect(button, "clicked", spec.action, window);
    gtk_box_pack_start(GTK_BOX(box), button, FALSE, FALSE, 0);
  }
  gtk_widget_set_halign(box, GTK_ALIGN_START);
  gtk_widget_set_valign(box, GTK_ALIGN_START);
  gtk_widget_set_margin_start(box, 13);
  gtk_widget_set_margin_top(box, 12);
  return box;
}

WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer self) {
  return static_cast<MainWindow*>(self)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(kProductName).c_str());
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), self);
}

std::string user_folder(const gchar* base) { return std::string(base) + "/app.quorvane.desktop"; }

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
  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_scheme_request, this,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
  if (context.automation) {
    // Under a test the page also hands its store to the test's scripts, as the page does for
    // the end-to-end tests in a browser.
    WebKitUserScript* hook = webkit_user_script_new(
        "window.__quorvaneTest = {};", WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, hook);
    webkit_user_script_unref(hook);
  }
  g_signal_connect(content, "script-message-with-reply-received::quorvane",
                   G_CALLBACK(on_script_message), this);

  if (context.automation) {
    // A WebDriver session drives this window's own web view, nothing else.
    webkit_web_context_set_automation_allowed(web_context, TRUE);
    g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), this);
  }
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context,
                                       "user-content-manager", content,
                                       "is-controlled-by-automation", context.automation ? TRUE : FALSE,
                                       nullptr));
  g_object_unref(content);
  g_object_unref(web_context);
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), this);
  g_signal_connect(view_, "script-dialog", G_CALLBACK(on_script_dialog), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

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
  if (!state_) state_ = std::move(state);
}

Redispatch MainWindow::redispatch_here(const Respond& respond) {
  return [this, respond](std::string command, nlohmann::json payload) {
    struct Pending {
      MainWindow* window;
      std::string command;
      nlohmann::json payload;
      Respond respond;
    };
    g_idle_add(
        +[](gpointer data) -> gboolean {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          pending->window->dispatch(pending->command, pending->payload, pending->respond);
          return G_SOURCE_REMOVE;
        },
        new Pending{this, std::move(command), std::move(payload), respond});
  };
}

bool MainWindow::dispatch_engine_text(std::string& message, std::size_t offset, std::size_t length,
                                      const Respond& respond) {
  if (!state_) return false;
  // A request that parses as something other than an engine request comes back here, to be
  // dispatched on the main thread like any other.
  return handle_engine_request_text(message, offset, length, pool_, respond, redispatch_here(respond));
}

bool MainWindow::dispatch_host_text(std::string& message, const Respond& respond) {
  if (!state_) return false;
  return handle_host_request_text(*state_, message, pool_, respond, redispatch_here(respond));
}

void MainWindow::dispatch(const std::string& command, const nlohmann::json& payload,
                          Respond respond) {
  const ServiceTarget target{window(), [this](std::optional<std::string> theme) {
                               set_theme(std::move(theme));
                             }};
  if (serve_shell_service(target, command, payload, respond)) return;
  if (!state_) {
    // Set-up runs before the loop delivers any request; this only guards the impossible case.
    if (command == "engine" || command == "host" || command == "app_info") {
      respond({false, "state not managed: the application is not set up yet"});
      return;
    }
  } else if (handle_invoke(*state_, command, payload, pool_, respond)) {
    return;
  }
  respond({false, declined_command_text(command)});
}

gboolean MainWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  if (window->closed_) return FALSE;
  // A close under way (a save, or the page's question) is answered once.
  if (window->closing_) return TRUE;
  window->closing_ = true;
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

void MainWindow::set_theme(std::optional<std::string> theme) {
  appearance_.chosen = std::move(theme);
  apply_theme();
}

void MainWindow::apply_theme() const {
  g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme",
               window_is_dark(appearance_) ? TRUE : FALSE, nullptr);
}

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
