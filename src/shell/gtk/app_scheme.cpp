/*
 * Serves the UI folder to WebKit under the app scheme. register_app_scheme hands serve a heap copy
 * of the root, which the destroy callback frees, and marks the scheme secure and CORS-enabled.
 * serve accepts only the host localhost and resolves the path, still encoded, through
 * resolve_static_file. It answers with the file's body and types plus fixed security headers, and
 * each refusal finishes the request with an error.
 */
#include "shell/gtk/app_scheme.hpp"

#include <libsoup/soup.h>

#include "shell/common/static_files.hpp"

namespace quorix::shell {

namespace fs = std::filesystem;

namespace {

// The page's own policy (in index.html) names the API origin; this one is the outer bound.
constexpr const char* content_security_policy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: https: http://127.0.0.1:* http://localhost:*; font-src 'self'; "
    "connect-src 'self' https: http://127.0.0.1:* http://localhost:*; object-src 'none'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";

void fail(WebKitURISchemeRequest* request, const char* why) {
  // Each refusal uses G_IO_ERROR_NOT_FOUND; only the message tells the cases apart.
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, why);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& root = *static_cast<fs::path*>(data);
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED_PATH, nullptr);
  // g_strcmp0 accepts a null host, which then counts as unknown.
  if (!uri || g_strcmp0(g_uri_get_host(uri), "localhost") != 0) {
    if (uri) g_uri_unref(uri);
    return fail(request, "unknown host");
  }
  // The path stays encoded: the shared resolver decodes it once and checks what it decoded.
  auto file = resolve_static_file(root, g_uri_get_path(uri));
  g_uri_unref(uri);
  if (!file) return fail(request, "not found");

  // g_bytes_new copies the body, so the stream does not depend on `file` after this function
  // returns.
  GBytes* bytes = g_bytes_new(file->body.data(), file->body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(file->body.size()));
  webkit_uri_scheme_response_set_content_type(response, std::string(file->mime_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // This header carries the charset, which the bare type given to set_content_type lacks.
  soup_message_headers_append(headers, "Content-Type", std::string(file->content_type).c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", content_security_policy);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  soup_message_headers_append(headers, "Referrer-Policy", "no-referrer");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  // The local references are released once the response has been handed to the request.
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_app_scheme(WebKitWebContext* context, const fs::path& ui_root) {
  webkit_web_context_register_uri_scheme(context, "app", serve, new fs::path(ui_root),
                                         [](gpointer p) { delete static_cast<fs::path*>(p); });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "app");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "app");
}

}  // namespace quorix::shell
