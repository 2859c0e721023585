// The page's command channel. The page posts each request as JSON text, {"command": NAME,
// "payload": {...}}, to the message handler "quorvane" and receives {"ok": VALUE} or
// {"error": TEXT} as text, which the page reads without losing large integers. Requests arrive
// on the main thread; engine and host work goes to the worker pool, and answers return to the
// page on the main thread.
#include "channel.hpp"

#include <memory>
#include <string>
#include <utility>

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

}  // namespace

void connect_channel(WebKitUserContentManager* content, MainWindow& window) {
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kHandlerName,
                                                                         nullptr);
  g_signal_connect(content, "script-message-with-reply-received::quorvane",
                   G_CALLBACK(on_script_message), &window);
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
  return handle_engine_request_text(message, offset, length, pool_, respond,
                                    redispatch_here(respond));
}

bool MainWindow::dispatch_host_text(std::string& message, const Respond& respond) {
  if (!state_) return false;
  return handle_host_request_text(*state_, message, pool_, respond, redispatch_here(respond));
}

void MainWindow::dispatch(const std::string& command, const nlohmann::json& payload,
                          Respond respond) {
  const ServiceTarget target{
      window(), [this](std::optional<std::string> theme) { set_theme(std::move(theme)); }};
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

}  // namespace quorvane::app
