// The page's command channel. The page posts each request as JSON text, {"command": NAME,
// "payload": {...}}, to the message handler "quorvane" and receives {"ok": VALUE} or
// {"error": TEXT} as text, which the page reads without losing large integers. A request of
// megabytes comes in pieces (pieces.hpp), its last piece answered with the request's answer. Requests arrive
// on the main thread; engine and host work goes to the worker pool, and answers return to the
// page on the main thread.
#include "channel.hpp"

#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <utility>

#include "bounded_json.hpp"
#include "pieces.hpp"
#include "navigation.hpp"
#include "services.hpp"

namespace quorvane::app {
namespace {

constexpr const char* kHandlerName = "quorvane";
// The web process module's message that hands it a large answer (web_extension/).
constexpr const char* kAnswerMessage = "quorvane.answer";

// One request's reply channel. Answers may be produced on a worker thread; they are carried to
// the main thread, where the page's promise is settled and the WebKit objects are released.
struct PendingReply {
  MainWindow* window;
  WebKitScriptMessageReply* reply;
  JSCContext* context;
};

// From this size on an answer goes to the page as a memory file through the web process's own
// module (web_extension/), not as a script value: see there.
constexpr std::size_t kLargeAnswer = std::size_t{1} << 20;

struct Delivery {
  PendingReply* pending;
  GBytes* envelope;
  int file = -1;  // a sealed memory file holding the envelope, for a large answer
};

// A sealed memory file holding `text`; -1 when none could be made (the answer then goes as a
// script value).
int answer_file(const std::string& text) {
  const int file = memfd_create("quorvane-answer", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (file < 0) return -1;
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t step = write(file, text.data() + written, text.size() - written);
    if (step < 0 && errno == EINTR) continue;
    if (step <= 0) {
      close(file);
      return -1;
    }
    written += static_cast<std::size_t>(step);
  }
  if (fcntl(file, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
    close(file);
    return -1;
  }
  return file;
}

// The answer's envelope as bytes that own its text, and for a large answer its memory file. Made
// on the answering thread, so the main thread only hands it to the page; a large value is moved
// into its envelope, not copied.
Delivery* delivery_of(PendingReply* pending, ShellAnswer answer) {
  auto* text = new std::string(envelope_text(std::move(answer)));
  const int file = text->size() >= kLargeAnswer ? answer_file(*text) : -1;
  GBytes* envelope = g_bytes_new_with_free_func(
      text->data(), text->size(), [](gpointer owner) { delete static_cast<std::string*>(owner); },
      text);
  return new Delivery{pending, envelope, file};
}

void release(Delivery* delivery) {
  if (delivery->file >= 0) close(delivery->file);
  g_bytes_unref(delivery->envelope);
  webkit_script_message_reply_unref(delivery->pending->reply);
  g_object_unref(delivery->pending->context);
  delete delivery->pending;
  delete delivery;
}

// Settles the page's promise with the answer's text as a script value.
void reply_with_text(Delivery* delivery) {
  // From bytes of known length: for an answer of megabytes this is several times quicker than
  // from a C string, which is measured and decoded on its own.
  JSCValue* value = jsc_value_new_string_from_bytes(delivery->pending->context, delivery->envelope);
  webkit_script_message_reply_return_value(delivery->pending->reply, value);
  g_object_unref(value);
  release(delivery);
}

struct HandOver {
  Delivery* delivery;
  double number;
};

// The web process said whether it keeps the answer under its number. If it does, the page's
// promise is settled with the number, which the page exchanges for the text; if it does not (no
// module, another page, any failure), the text goes as a script value after all.
void on_handed_over(GObject* source, GAsyncResult* result, gpointer data) {
  auto* hand_over = static_cast<HandOver*>(data);
  Delivery* delivery = hand_over->delivery;
  const double number = hand_over->number;
  delete hand_over;
  WebKitUserMessage* answer =
      webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
  bool kept = false;
  if (answer != nullptr) {
    GVariant* failure = webkit_user_message_get_parameters(answer);
    kept = failure != nullptr && g_variant_is_of_type(failure, G_VARIANT_TYPE_STRING) &&
           g_variant_get_string(failure, nullptr)[0] == '\0';
    g_object_unref(answer);
  }
  g_object_unref(source);
  if (!kept) {
    reply_with_text(delivery);
    return;
  }
  JSCValue* value = jsc_value_new_number(delivery->pending->context, number);
  webkit_script_message_reply_return_value(delivery->pending->reply, value);
  g_object_unref(value);
  release(delivery);
}

gboolean deliver(gpointer data) {
  auto* delivery = static_cast<Delivery*>(data);
  if (delivery->file < 0) {
    reply_with_text(delivery);
    return G_SOURCE_REMOVE;
  }
  const double number = delivery->pending->window->next_answer_number();
  GUnixFDList* files = g_unix_fd_list_new();
  const bool attached = g_unix_fd_list_append(files, delivery->file, nullptr) >= 0;
  if (!attached) {
    g_object_unref(files);
    reply_with_text(delivery);
    return G_SOURCE_REMOVE;
  }
  WebKitUserMessage* message = webkit_user_message_new_with_fd_list(
      kAnswerMessage, g_variant_new("(d)", number), files);
  g_object_unref(files);
  WebKitWebView* view = delivery->pending->window->view();
  webkit_web_view_send_message_to_page(WEBKIT_WEB_VIEW(g_object_ref(view)), message, nullptr,
                                       on_handed_over, new HandOver{delivery, number});
  return G_SOURCE_REMOVE;
}

// Settles the page's promise exactly once, from any thread.
Respond respond_to(MainWindow& window, WebKitScriptMessageReply* reply, JSCContext* context) {
  auto* pending = new PendingReply{&window, webkit_script_message_reply_ref(reply),
                                   static_cast<JSCContext*>(g_object_ref(context))};
  return [pending](ShellAnswer answer) {
    g_idle_add(deliver, delivery_of(pending, std::move(answer)));
  };
}

// The text of a script string, converted once.
std::string string_of(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  std::string text(data == nullptr ? "" : data, size);
  g_bytes_unref(bytes);
  return text;
}

// A piece of a large request, [number, index, text, last] (see pieces.hpp): added to the
// request it belongs to. Answers the whole request once its last piece has come, nothing while
// more are to come (that piece is answered at once with null), and the reason it cannot be put
// together.
std::expected<std::optional<std::string>, std::string> request_piece(MainWindow& window,
                                                                    JSCValue* value) {
  JSCValue* parts[4] = {};
  for (guint i = 0; i < 4; ++i) parts[i] = jsc_value_object_get_property_at_index(value, i);
  std::expected<std::optional<std::string>, std::string> answer =
      std::unexpected("a piece of a request is not numbered");
  if (jsc_value_is_number(parts[0]) && jsc_value_is_number(parts[1]) &&
      jsc_value_is_string(parts[2]) && jsc_value_is_boolean(parts[3])) {
    answer = window.request_pieces().add(jsc_value_to_double(parts[0]),
                                         jsc_value_to_double(parts[1]), string_of(parts[2]),
                                         jsc_value_to_boolean(parts[3]));
  }
  for (JSCValue* part : parts) g_object_unref(part);
  return answer;
}

gboolean on_script_message(WebKitUserContentManager*, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  constexpr const char* kForeign = "commands are accepted only from the embedded interface";
  const char* uri = webkit_web_view_get_uri(window->view());
  const bool embedded = uri != nullptr && is_embedded_url(uri);
  // No other frame holds a document (see allows_document), so the message is the interface's.
  std::string message;
  if (embedded && jsc_value_is_array(value)) {
    auto whole = request_piece(*window, value);
    if (whole && !*whole) {
      JSCValue* nothing = jsc_value_new_null(jsc_value_get_context(value));
      webkit_script_message_reply_return_value(reply, nothing);
      g_object_unref(nothing);
      return TRUE;
    }
    if (!whole) {
      respond_to(*window, reply, jsc_value_get_context(value))({false, std::move(whole.error())});
      return TRUE;
    }
    message = std::move(**whole);
  } else if (embedded && jsc_value_is_string(value)) {
    message = string_of(value);
  } else {
    respond_to(*window, reply, jsc_value_get_context(value))({false, kForeign});
    return TRUE;
  }
  Respond respond = respond_to(*window, reply, jsc_value_get_context(value));
  // An engine request goes to a worker unparsed: the page's live previews carry the whole
  // workspace, and parsing it here would hold up the window.
  if (window->dispatch_engine_text(message, respond)) return TRUE;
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

bool MainWindow::dispatch_engine_text(std::string& message, const Respond& respond) {
  if (!state_) return false;
  // A request that parses as something other than an engine request comes back here, to be
  // dispatched on the main thread like any other.
  return handle_engine_request_text(message, pool_, respond, redispatch_here(respond));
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
