// The reference for the desktop benchmarks: a plain WebKitGTK window, as a minimal
// browser would make it, showing the same UI files without the launcher's bridge. Its only
// bridge is WebKit's own script-message handler "echo", which answers each message with
// its JSON text, as a bridge that decodes and encodes its messages would.
//   bench_plain_webview UI_DIR
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <fstream>
#include <sstream>
#include <string>

static std::string root;

static void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  if (path.empty() || path == "/") path = "/index.html";
  std::ifstream in(root + path, std::ios::binary);
  if (!in) in.open(root + "/index.html", std::ios::binary);
  std::stringstream buf;
  buf << in.rdbuf();
  std::string body = buf.str();
  const char* type = path.ends_with(".js")    ? "text/javascript"
                     : path.ends_with(".css") ? "text/css"
                     : path.ends_with(".svg") ? "image/svg+xml"
                                              : "text/html";
  GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(body.data(), body.size()), body.size(), g_free);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(body.size()), type);
  g_object_unref(stream);
}

static gboolean echo(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer) {
  gchar* text = jsc_value_to_json(value, 0);
  JSCValue* answer = jsc_value_new_string(jsc_value_get_context(value), text ? text : "null");
  g_free(text);
  webkit_script_message_reply_return_value(reply, answer);
  g_object_unref(answer);
  return TRUE;
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  root = argv[1];
  gtk_init(&argc, &argv);
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "app", serve, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_secure(webkit_web_context_get_security_manager(context), "app");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  WebKitUserContentManager* messages = webkit_user_content_manager_new();
  g_signal_connect(messages, "script-message-with-reply-received::echo", G_CALLBACK(echo), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(messages, "echo", nullptr);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", messages, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "app://localhost/index.html");
  gtk_widget_show_all(window);
  gtk_main();
}
