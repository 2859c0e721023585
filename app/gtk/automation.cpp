// A WebDriver session (WebKitWebDriver) driving the window, allowed only when the application is
// started with --automation, as the tests start it.
#include "automation.hpp"

#include <string>

#include "app_state.hpp"

namespace quorvane::app {
namespace {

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

}  // namespace

void allow_automation(WebKitWebContext* web_context, MainWindow& window) {
  // A WebDriver session drives this window's own web view, nothing else.
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &window);
}

}  // namespace quorvane::app
