// Runs inside the web view's own process. An answer of megabytes would cross to the page as a
// script value: made into a string in the window's process, copied over, and made into a string
// again here, which for a large workspace costs more than reading it from disk. The window
// instead hands such an answer over as a sealed memory file; this module makes the page's string
// straight from it, a piece per turn of the loop so that the page stays answerable, and keeps it
// under the request's number until the page takes it, then says so, and only then does the
// window answer the page's request with that number.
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
#include <string_view>

#include "pieces.hpp"

namespace {

constexpr const char* kAnswerMessage = "quorvane.answer";

// Defines the holder once per document and answers it. Its map is reachable only through `put`
// (which adds a piece to what is kept under a number), `take` (the whole text) and `takePieces`
// (the pieces as they were made: a reader that goes through them one by one never lays out tens
// of megabytes in one run of memory at once), and the property can be neither replaced nor
// removed.
constexpr const char* kHolderScript = R"((() => {
  if (!Object.prototype.hasOwnProperty.call(globalThis, '__quorvaneAnswers')) {
    const held = new Map();
    Object.defineProperty(globalThis, '__quorvaneAnswers', {
      value: Object.freeze({
        put(number, text) { const was = held.get(number); if (was === undefined) held.set(number, [text]); else was.push(text); },
        take(number) { const pieces = held.get(number); held.delete(number); return pieces === undefined ? undefined : pieces.join(''); },
        takePieces(number) { const pieces = held.get(number); held.delete(number); return pieces; },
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

// The page's string is made a piece at a time (`kPagePiece` bytes), each piece in a turn of the
// loop of its own, so that keys typed meanwhile, and the page's frames, wait for one piece at most.
// Below the loop's input and above its idle work: the same rank as the page's own timers.
constexpr int kPiecePriority = G_PRIORITY_HIGH_IDLE + 10;

// One answer being made into the page's string: its memory file mapped, how far it has come.
struct Handing {
  WebKitWebPage* page;          // owned
  WebKitUserMessage* message;   // owned; answered once the whole text is kept, or not
  JSCContext* context;          // owned: the document the answer is for
  JSCValue* holder;             // owned
  double number;
  const char* mapped;
  std::size_t size;
  std::size_t at = 0;
};

void finish(Handing* handing, const char* failure) {
  if (failure != nullptr) {
    // What was kept of the answer is let go; the window sends the text another way.
    JSCValue* dropped =
        jsc_value_object_invoke_method(handing->holder, "take", G_TYPE_DOUBLE, handing->number,
                                       G_TYPE_NONE);
    if (dropped != nullptr) g_object_unref(dropped);
    jsc_context_clear_exception(handing->context);
  }
  reply(handing->message, failure);
  munmap(const_cast<char*>(handing->mapped), handing->size);
  g_object_unref(handing->holder);
  g_object_unref(handing->context);
  g_object_unref(handing->message);
  g_object_unref(handing->page);
  delete handing;
}

// Whether the page still shows the document the answer is for.
bool same_document(const Handing& handing) {
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  WebKitFrame* frame = webkit_web_page_get_main_frame(handing.page);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (frame == nullptr) return false;
  JSCContext* now = webkit_frame_get_js_context(frame);
  const bool same = now == handing.context;
  g_object_unref(now);
  return same;
}

// Makes the next piece of the answer into a string and adds it to what the page keeps under the
// answer's number; at the end, says the answer is kept.
gboolean make_piece(gpointer data) {
  auto* handing = static_cast<Handing*>(data);
  if (!same_document(*handing)) {
    finish(handing, "the page was replaced while its answer was made");
    return G_SOURCE_REMOVE;
  }
  const std::string_view text(handing->mapped, handing->size);
  const std::size_t end = quorvane::app::utf8_piece_end(text, handing->at, quorvane::app::kPagePiece);
  GBytes* bytes = g_bytes_new_static(handing->mapped + handing->at, end - handing->at);
  JSCValue* piece = jsc_value_new_string_from_bytes(handing->context, bytes);
  g_bytes_unref(bytes);
  JSCValue* put = piece == nullptr || !jsc_value_is_string(piece)
                      ? nullptr
                      : jsc_value_object_invoke_method(handing->holder, "put", G_TYPE_DOUBLE,
                                                       handing->number, JSC_TYPE_VALUE, piece,
                                                       G_TYPE_NONE);
  const bool kept = put != nullptr && jsc_context_get_exception(handing->context) == nullptr;
  if (put != nullptr) g_object_unref(put);
  if (piece != nullptr) g_object_unref(piece);
  if (!kept) {
    finish(handing, "the page could not keep the answer");
    return G_SOURCE_REMOVE;
  }
  handing->at = end;
  if (handing->at < handing->size) return G_SOURCE_CONTINUE;
  finish(handing, nullptr);
  return G_SOURCE_REMOVE;
}

// Starts keeping the answer for the page; the reason when it cannot.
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
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size <= 0) {
    close(descriptor);
    return "the answer's memory file is unreadable";
  }
  const auto size = static_cast<std::size_t>(status.st_size);
  void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, descriptor, 0);
  close(descriptor);
  if (mapped == MAP_FAILED) return "the answer's memory file could not be mapped";
  JSCContext* context = webkit_frame_get_js_context(frame);
  JSCValue* holder = jsc_context_evaluate(context, kHolderScript, -1);
  if (holder == nullptr || jsc_context_get_exception(context) != nullptr) {
    jsc_context_clear_exception(context);
    if (holder != nullptr) g_object_unref(holder);
    g_object_unref(context);
    munmap(mapped, size);
    return "the page could not keep the answer";
  }
  auto* handing = new Handing{static_cast<WebKitWebPage*>(g_object_ref(page)),
                              static_cast<WebKitUserMessage*>(g_object_ref(message)),
                              context,
                              holder,
                              number,
                              static_cast<const char*>(mapped),
                              size};
  // The first piece at once; the rest in later turns.
  if (make_piece(handing) == G_SOURCE_CONTINUE) {
    g_idle_add_full(kPiecePriority, make_piece, handing, nullptr);
  }
  return nullptr;
}

gboolean on_user_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer data) {
  if (g_strcmp0(webkit_user_message_get_name(message), kAnswerMessage) != 0) return FALSE;
  const char* failure = hold_answer(*static_cast<const Extension*>(data), page, message);
  // Once started, the answer's making replies itself.
  if (failure != nullptr) reply(message, failure);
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
