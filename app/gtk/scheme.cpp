// The embedded files' URI scheme: the interface is served from the program itself, to the
// window's own web view only, each file with its media type and the content security policy.
#include "scheme.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <string>

#include "assets.hpp"
#include "navigation.hpp"

namespace quorvane::app {
namespace {

// Handles each load of the embedded scheme; `self` is the MainWindow given at registration. A
// request ends in one of two ways: the file's bytes with a 200 answer, or a not-found error.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  auto* window = static_cast<MainWindow*>(self);
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  std::optional<EmbeddedContent> content;
  // Only the window's own view is served. A request from any other view gets the same not-found
  // error as a path that is not embedded.
  if (webkit_uri_scheme_request_get_web_view(request) == window->view()) {
    if (auto path = embedded_path_of(uri)) content = read_embedded_file(*path);
  }
  // The error covers three cases: another view, a URI that embedded_path_of rejects, or a path
  // with no embedded file.
  if (!content) {
    GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no embedded file at %s", uri);
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const gsize size = content->bytes.size();
  // g_bytes_new copies the data, so the response does not depend on `content` after this function
  // returns.
  GBytes* bytes = g_bytes_new(content->bytes.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response, std::string(content->media_type).c_str());
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(content_security_policy()).c_str());
  // The media type is also sent as a header. With nosniff, the view keeps the declared type and
  // does not guess one from the bytes.
  soup_message_headers_append(headers, "Content-Type", std::string(content->media_type).c_str());
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

// The window's address is stored as the handler's data, with no destroy notify, so `window` must
// outlive every request the context routes to this scheme.
void register_embedded_scheme(WebKitWebContext* web_context, MainWindow& window) {
  const std::string scheme(kScheme);
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_scheme_request, &window,
                                         nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Marked as secure and CORS-enabled, so pages served from it are treated like those on a secure
  // origin.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quorvane::app
