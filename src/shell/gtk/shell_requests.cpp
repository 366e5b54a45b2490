/*
 * Registers the GTK shell's requests in a request table; each handler gets the message JSON and a
 * shared Responder and answers through resolve or reject, possibly later. Most wrap a
 * void-or-error action in acting, which turns success into null. Handlers capture ShellState by
 * reference and the main GtkWindow by pointer, so both must outlive the table.
 */
#include "shell/gtk/shell_requests.hpp"

#include <gtk/gtk.h>

#include <expected>
#include <filesystem>

#include "platform/process.hpp"

namespace quorix::shell {

namespace fs = std::filesystem;

namespace {

using Reply = std::shared_ptr<Responder>;

// Starts a window move from the pointer's current position with the primary button;
// GDK_CURRENT_TIME is used because the request has no input event to take a time from.
void start_drag(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
}

std::expected<void, std::string> open_with_default_handler(const std::string& target) {
  std::string uri;
  if (target.starts_with("https://") || target.starts_with("http://") || target.starts_with("mailto:")) {
    uri = target;
  } else if (!target.empty() && fs::path(target).is_absolute()) {
    gchar* u = g_filename_to_uri(target.c_str(), nullptr, nullptr);
    if (!u) return std::unexpected("chemin invalide : " + target);
    uri = u;
    g_free(u);
  } else {
    return std::unexpected("adresse refusée : " + target);
  }
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) {
    std::string message = error ? error->message : "échec";
    if (error) g_error_free(error);
    return std::unexpected(message);
  }
  return {};
}

void pick_folder(GtkWindow* parent, const Reply& reply) {
  GtkFileChooserNative* chooser =
      gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
  // The Reply is copied to the heap so the Responder lives until the dialog answers; the destroy
  // notify deletes it once the handler is disconnected, as happens when the chooser is finalised.
  auto* keep = new Reply(reply);
  g_signal_connect_data(
      chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
        // Cancelling, or a choice with no local filename, answers null.
        ordered_json result(nullptr);
        if (response == GTK_RESPONSE_ACCEPT) {
          if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
            result = std::string(path);
            g_free(path);
          }
        }
        (*static_cast<Reply*>(data))->resolve(result);
        g_object_unref(dialog);
      }),
      keep, [](gpointer d, GClosure*) { delete static_cast<Reply*>(d); }, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

// Requests that act and answer null, or the error of the action.
template <class F>
RequestHandler acting(F action) {
  // The reply is passed to the action as well, so an action can keep it for later callbacks.
  return [action](const json& m, Reply reply) {
    std::expected<void, std::string> done = action(m, reply);
    if (!done) return reply->reject(done.error());
    reply->resolve(nullptr);
  };
}

}  // namespace

void add_shell_requests(RequestTable& t, ShellState& s) {
  GtkWindow* main = s.main->gtk();
  t.add("app.version", [](const json&, Reply reply) { reply->resolve(QUORIX_VERSION); });
  t.add("app.relaunch", [&s](const json&, Reply reply) {
    auto exe = platform::process::current_executable();
    if (!exe) return reply->reject(exe.error());
    // Skips argv[0], the program name, and passes the rest on; an empty argv passes nothing.
    std::vector<std::string> args(s.argv.begin() + (s.argv.empty() ? 0 : 1), s.argv.end());
    if (auto started = platform::process::spawn_detached(exe->string(), args); !started)
      return reply->reject(started.error());
    reply->resolve(nullptr);
    // Quits only after the new process started and the answer was handed to the Responder.
    gtk_main_quit();
  });
  t.add("window.minimize", acting([&s, main](const json&, const Reply&) -> std::expected<void, std::string> {
          if (s.main->minimizable()) gtk_window_iconify(main);
          return {};
        }));
  t.add("window.toggleMaximize", acting([main](const json&, const Reply&) -> std::expected<void, std::string> {
          if (gtk_window_is_maximized(main))
            gtk_window_unmaximize(main);
          else
            gtk_window_maximize(main);
          return {};
        }));
  t.add("window.close", [&s, main](const json&, Reply reply) {
    reply->resolve(nullptr);
    if (s.main->closable()) gtk_window_close(main);
  });
  t.add("window.startDrag", acting([main](const json&, const Reply&) -> std::expected<void, std::string> {
          start_drag(main);
          return {};
        }));
  t.add("window.focus.listen", acting([&s](const json& m, const Reply&) -> std::expected<void, std::string> {
          // A missing id counts as 0; the same id may be added more than once, and unlisten erases
          // every copy.
          s.focus_listeners.push_back(m.value("id", 0));
          return {};
        }));
  t.add("window.focus.unlisten", acting([&s](const json& m, const Reply&) -> std::expected<void, std::string> {
          std::erase(s.focus_listeners, m.value("id", 0));
          return {};
        }));
  t.add("shell.open",
        acting([](const json& m, const Reply&) { return open_with_default_handler(m.value("url", "")); }));
  t.add("dialog.pickFolder", [main](const json&, Reply reply) { pick_folder(main, reply); });
  t.add("shortcut.register", acting([&s](const json& m, const Reply& reply) -> std::expected<void, std::string> {
          int id = m.value("id", 0);
          // The callback holds the Reply, keeping this Responder alive for as long as the
          // shortcuts keep the callback.
          auto error = s.shortcuts.add(id, m.value("accelerator", ""), [reply, id] { reply->callback(id, ""); });
          if (error) return std::unexpected(*error);
          return {};
        }));
  t.add("shortcut.unregister", acting([&s](const json& m, const Reply&) -> std::expected<void, std::string> {
          s.shortcuts.remove(m.value("id", 0));
          return {};
        }));
}

}  // namespace quorix::shell
