// Runs inside the web view's own process. An answer of megabytes would cross to the page as a
// script value: made into a string in the window's process, copied over, and made into a string
// again here, which for a large workspace costs more than reading it from disk. The window
// instead hands such an answer over as a sealed memory file; this module makes the page's string
// straight from it and keeps it under the request's number until the page takes it, then says
// so, and only then does the window answer the page's request with that number.
//
// The page reaches the answers through `__quorvaneAnswers.take(number)`, defined on first use as
// a fixed property of the interface's own window; nothing is kept for any other document.
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cstring>
#include <string>

namespace {

constexpr const char* kAnswerMessage = "quorvane.answer";

// Defines the holder once per document and answers it. Its map is reachable only through `put`
// and `take`, and the property can be neither replaced nor removed.
constexpr const char* kHolderScript = R"((() => {
  if (!Object.prototype.hasOwnProperty.call(globalThis, '__quorvaneAnswers')) {
    const held = new Map();
    Object.defineProperty(globalThis, '__quorvaneAnswers', {
      value: Object.freeze({
        put(number, text) { held.set(number, text); },
        take(number) { const text = held.get(number); held.delete(number); return text; },
      }),
    });
  }
  return globalThis.__quorvaneAnswers;
})())";

struct Extension {
  std::string origin;  // the embedded interface's origin, "scheme://host"
};

bool is_interface(const Extension& extension, const char* uri) {
  if (uri == nullptr) return false;
  const std::string_view text(uri);
  return text.size() > extension.origin.size() && text.starts_with(extension.origin) &&
         text[extension.origin.size()] == '/';
}

void reply(WebKitUserMessage* message, const char* failure) {
  GVariant* answer = g_variant_new_string(failure == nullptr ? "" : failure);
  webkit_user_message_send_reply(message, webkit_user_message_new(kAnswerMessage, answer));
}

// The answer's text, made into the page's string from the memory file; null with the reason.
JSCValue* answer_text(JSCContext* context, int descriptor, const char** failure) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    *failure = "the answer's memory file is unreadable";
    return nullptr;
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  if (mapped == MAP_FAILED) {
    *failure = "the answer's memory file could not be mapped";
    return nullptr;
  }
  GBytes* bytes = g_bytes_new_static(mapped, size);
  JSCValue* text = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  munmap(mapped, size);
  if (text == nullptr || !jsc_value_is_string(text)) {
    if (text != nullptr) g_object_unref(text);
    *failure = "the answer's text could not be made into a string";
    return nullptr;
  }
  return text;
}

// Keeps the answer for the page; the reason when it could not.
const char* hold_answer(const Extension& extension, WebKitWebPage* page,
                        WebKitUserMessage* message) {
  GVariant* parameters = webkit_user_message_get_parameters(message);
  GUnixFDList* descriptors = webkit_user_message_get_fd_list(message);
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(d)")) ||
      descriptors == nullptr || g_unix_fd_list_get_length(descriptors) != 1) {
    return "the answer came without its number or its memory file";
  }
  // Marked old in WebKitGTK 2.50 with nothing in its place for this API; it still answers the
  // page's top frame, the only one with a document (the window refuses documents in sub-frames).
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (frame == nullptr || !is_interface(extension, webkit_frame_get_uri(frame))) {
    return "the page is not the interface";
  }
  double number = 0;
  g_variant_get(parameters, "(d)", &number);
  const int descriptor = g_unix_fd_list_get(descriptors, 0, nullptr);
  if (descriptor < 0) return "the answer's memory file did not arrive";
  JSCContext* context = webkit_frame_get_js_context(frame);
  const char* failure = nullptr;
  JSCValue* text = answer_text(context, descriptor, &failure);
  close(descriptor);
  if (text != nullptr) {
    JSCValue* holder = jsc_context_evaluate(context, kHolderScript, -1);
    JSCValue* put = holder == nullptr ? nullptr
                                      : jsc_value_object_invoke_method(holder, "put", G_TYPE_DOUBLE,
                                                                       number, JSC_TYPE_VALUE, text,
                                                                       G_TYPE_NONE);
    if (put == nullptr || jsc_context_get_exception(context) != nullptr) {
      jsc_context_clear_exception(context);
      failure = "the page could not keep the answer";
    }
    if (put != nullptr) g_object_unref(put);
    if (holder != nullptr) g_object_unref(holder);
    g_object_unref(text);
  }
  g_object_unref(context);
  return failure;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kAnswerMessage) != 0) return FALSE;
  reply(message, hold_answer(*static_cast<const Extension*>(data), page, message));
  return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer data) {
  g_signal_connect(page, "user-message-received", G_CALLBACK(on_user_message), data);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(
    WebKitWebExtension* web_extension, GVariant* user_data) {
  if (user_data == nullptr || !g_variant_is_of_type(user_data, G_VARIANT_TYPE_STRING)) return;
  // Lives as long as the web process.
  auto* extension = new Extension{g_variant_get_string(user_data, nullptr)};
  g_signal_connect(web_extension, "page-created", G_CALLBACK(on_page_created), extension);
}
