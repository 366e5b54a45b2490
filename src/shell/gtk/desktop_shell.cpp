#include "shell/gtk/desktop_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "app/command_table.hpp"
#include "app/setup_step.hpp"
#include "bridge/dispatch.hpp"
#include "bridge/events.hpp"
#include "core/env.hpp"
#include "core/log.hpp"
#include "platform/process.hpp"
#include "platform/app_window.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/bridge_script.hpp"
#include "shell/gtk/global_shortcuts.hpp"
#include "shell/gtk/gtk_window.hpp"
#include "updater/updater.hpp"

namespace quorix::shell {

namespace fs = std::filesystem;

namespace {

struct AppView {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<GtkAppWindow> platform_window;
};

// A reply to the page, answered later (possibly after an async command) on the main loop.
struct PendingReply {
  WebKitScriptMessageReply* reply;
  explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
};

void run_on_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer p) -> gboolean {
        (*static_cast<std::function<void()>*>(p))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer p) { delete static_cast<std::function<void()>*>(p); });
}

std::string base64(const std::vector<std::uint8_t>& bytes) {
  gchar* enc = g_base64_encode(bytes.data(), bytes.size());
  std::string out(enc);
  g_free(enc);
  return out;
}

class DesktopShell : public platform::WindowHost, public std::enable_shared_from_this<DesktopShell> {
 public:
  explicit DesktopShell(ShellOptions options)
      : options_(std::move(options)),
        dispatcher_(app::command_table(), [](std::function<void()> task) { task(); }, ThreadPool::shared()),
        updates_(updater::config_from_settings()) {}

  std::shared_ptr<platform::Window> find(std::string_view label) override {
    for (auto& v : views_)
      if (v.label == label) return v.platform_window;
    return nullptr;
  }

  void build() {
    context_ = webkit_web_context_new();
    register_app_scheme(context_, options_.ui_root);
    WebKitCookieManager* cookies =
        webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context_));
    // The API server is another origin than the app scheme: its session cookie must be kept.
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);

    views_.push_back(make_window("main", "Quorix", "index.html", 1280, 800, false));
    views_.push_back(make_window("cursor-overlay", "Quorix cursor", "cursor-overlay.html", 60, 60, true));

    events_id_ = bridge::events().subscribe([self = weak_from_this()](const std::string& name, const ordered_json& payload) {
      if (auto s = self.lock()) s->queue_event(name, payload);
    });
  }

 private:
  AppView make_window(const char* label, const char* title, const char* page, int width, int height, bool overlay) {
    AppView v;
    v.label = label;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    v.window = GTK_WINDOW(window);
    gtk_window_set_title(v.window, title);
    gtk_window_set_decorated(v.window, FALSE);
    gtk_window_set_default_size(v.window, width, height);
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
    gtk_widget_set_app_paintable(window, TRUE);
    if (overlay) {
      gtk_window_set_resizable(v.window, FALSE);
      gtk_window_set_keep_above(v.window, TRUE);
      gtk_window_set_skip_taskbar_hint(v.window, TRUE);
      gtk_window_set_skip_pager_hint(v.window, TRUE);
      gtk_window_set_accept_focus(v.window, FALSE);
      gtk_window_set_focus_on_map(v.window, FALSE);
      gtk_window_set_type_hint(v.window, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_move(v.window, -1000, -1000);
    } else {
      GdkGeometry min{};
      min.min_width = 960;
      min.min_height = 600;
      gtk_window_set_geometry_hints(v.window, nullptr, &min, GDK_HINT_MIN_SIZE);
    }

    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    WebKitUserScript* script = webkit_user_script_new(
        bridge_script(updates_enabled()).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
        nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    webkit_user_script_unref(script);
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "quorix", nullptr);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_,
                                              "user-content-manager", ucm, nullptr));
    g_object_unref(ucm);
    v.view = view;
    GdkRGBA transparent{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &transparent);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_developer_extras(settings, env::get("QUORIX_DEVTOOLS").has_value());
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, env::get("QUORIX_WEB_CONSOLE").has_value());

    auto* ctx = new MessageContext{weak_from_this(), view};
    g_signal_connect_data(ucm, "script-message-with-reply-received::quorix", G_CALLBACK(&DesktopShell::on_message),
                          ctx, [](gpointer p, GClosure*) { delete static_cast<MessageContext*>(p); }, GConnectFlags(0));
    g_signal_connect(view, "decide-policy", G_CALLBACK(&DesktopShell::on_decide_policy), nullptr);

    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    v.platform_window = std::make_shared<GtkAppWindow>(v.window);
    if (!overlay) {
      g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
      g_signal_connect(window, "focus-in-event", G_CALLBACK(&DesktopShell::on_focus), this);
      g_signal_connect(window, "focus-out-event", G_CALLBACK(&DesktopShell::on_focus), this);
      g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer) {
                         if (event == WEBKIT_LOAD_FINISHED)
                           log::line(std::string("interface chargée : ") + webkit_web_view_get_uri(v));
                       }),
                       nullptr);
      g_signal_connect(view, "load-failed",
                       G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) -> gboolean {
                         log::line(std::string("échec du chargement de ") + uri + " : " + error->message);
                         return FALSE;
                       }),
                       nullptr);
    }

    webkit_web_view_load_uri(view, (std::string(app_origin) + "/" + page).c_str());
    if (overlay) {
      gtk_widget_set_size_request(GTK_WIDGET(view), width, height);
      gtk_window_resize(v.window, width, height);
      gtk_widget_show_all(GTK_WIDGET(view));
      gtk_widget_realize(window);
    } else {
      gtk_widget_show_all(window);
    }
    return v;
  }

  struct MessageContext {
    std::weak_ptr<DesktopShell> shell;
    WebKitWebView* view;
  };

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
      return FALSE;
    auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitURIRequest* request = webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(nav));
    std::string uri = webkit_uri_request_get_uri(request);
    if (uri.starts_with(std::string(app_origin) + "/")) return FALSE;
    // Our page never navigates away from itself; links to the web open in the browser.
    if (uri.starts_with("https://") || uri.starts_with("http://"))
      g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    for (int id : shell->focus_listeners_) shell->callback(shell->views_[0].view, id, event->in ? "true" : "false");
    return FALSE;
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply, gpointer data) {
    auto* ctx = static_cast<MessageContext*>(data);
    auto shell = ctx->shell.lock();
    if (!shell) return FALSE;
    auto pending = std::make_shared<PendingReply>(reply);
    // Only our own page may use the bridge.
    const gchar* uri = webkit_web_view_get_uri(ctx->view);
    if (!uri || !std::string(uri).starts_with(std::string(app_origin) + "/")) {
      webkit_script_message_reply_return_error_message(reply, "forbidden");
      return TRUE;
    }
    gchar* text = jsc_value_to_json(value, 0);
    json message = json::parse(text ? text : "null", nullptr, false);
    g_free(text);
    if (!message.is_object() || !message.contains("kind") || !message["kind"].is_string()) {
      webkit_script_message_reply_return_error_message(reply, "malformed message");
      return TRUE;
    }
    shell->handle(ctx->view, message, pending);
    return TRUE;
  }

  static void answer_json(const std::shared_ptr<PendingReply>& pending, const std::string& json_text) {
    JSCContext* js = jsc_context_new();
    JSCValue* value = jsc_value_new_string(js, json_text.c_str());
    webkit_script_message_reply_return_value(pending->reply, value);
    g_object_unref(value);
    g_object_unref(js);
  }

  static void answer_error(const std::shared_ptr<PendingReply>& pending, const std::string& error) {
    webkit_script_message_reply_return_error_message(pending->reply, error.c_str());
  }

  void handle(WebKitWebView* view, const json& m, const std::shared_ptr<PendingReply>& pending) {
    const std::string kind = m["kind"];
    auto main = views_[0].platform_window;
    if (kind == "invoke") {
      std::string name = m.value("name", "");
      json args = m.contains("args") ? m["args"] : json::object();
      dispatcher_.dispatch(name, std::move(args), [pending](bridge::Result r) {
        run_on_main([pending, r = std::move(r)] {
          if (!r) return answer_error(pending, r.error());
          if (auto* raw = std::get_if<bridge::RawBytes>(&*r)) {
            ordered_json wrapped;
            wrapped["__quorixBytes"] = base64(raw->bytes);
            return answer_json(pending, wrapped.dump());
          }
          answer_json(pending, std::get<ordered_json>(*r).dump());
        });
      });
    } else if (kind == "app.version") {
      answer_json(pending, json(QUORIX_VERSION).dump());
    } else if (kind == "app.relaunch") {
      auto exe = platform::process::current_executable();
      if (!exe) return answer_error(pending, exe.error());
      std::vector<std::string> args(options_.argv.begin() + (options_.argv.empty() ? 0 : 1), options_.argv.end());
      if (auto started = platform::process::spawn_detached(exe->string(), args); !started)
        return answer_error(pending, started.error());
      answer_json(pending, "null");
      gtk_main_quit();
    } else if (kind == "window.minimize") {
      if (main->minimizable()) gtk_window_iconify(main->gtk());
      answer_json(pending, "null");
    } else if (kind == "window.toggleMaximize") {
      if (gtk_window_is_maximized(main->gtk())) gtk_window_unmaximize(main->gtk());
      else gtk_window_maximize(main->gtk());
      answer_json(pending, "null");
    } else if (kind == "window.close") {
      answer_json(pending, "null");
      if (main->closable()) gtk_window_close(main->gtk());
    } else if (kind == "window.startDrag") {
      start_drag(main->gtk());
      answer_json(pending, "null");
    } else if (kind == "window.focus.listen" || kind == "window.focus.unlisten") {
      int id = m.value("id", 0);
      if (kind == "window.focus.listen") focus_listeners_.push_back(id);
      else std::erase(focus_listeners_, id);
      answer_json(pending, "null");
    } else if (kind == "shell.open") {
      auto opened = open_with_default_handler(m.value("url", ""));
      if (!opened) return answer_error(pending, opened.error());
      answer_json(pending, "null");
    } else if (kind == "dialog.pickFolder") {
      pick_folder(main->gtk(), pending);
    } else if (kind == "updater.check" && updates_enabled()) {
      check_for_update(pending);
    } else if (kind == "updater.install" && updates_enabled()) {
      install_update(view, m.value("id", 0), pending);
    } else if (kind == "shortcut.register") {
      int id = m.value("id", 0);
      auto error = shortcuts_.add(id, m.value("accelerator", ""), [this, view, id] { callback(view, id, ""); });
      if (error) return answer_error(pending, *error);
      answer_json(pending, "null");
    } else if (kind == "shortcut.unregister") {
      shortcuts_.remove(m.value("id", 0));
      answer_json(pending, "null");
    } else {
      answer_error(pending, "unknown request " + kind);
    }
  }

  void callback(WebKitWebView* view, int id, const std::string& args) {
    std::string js = "window.__quorixCallback && window.__quorixCallback(" + std::to_string(id) +
                     (args.empty() ? "" : ", " + args) + ")";
    webkit_web_view_evaluate_javascript(view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  static void start_drag(GtkWindow* window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0, y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, GDK_CURRENT_TIME);
  }

  static std::expected<void, std::string> open_with_default_handler(const std::string& target) {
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

  static void pick_folder(GtkWindow* parent, const std::shared_ptr<PendingReply>& pending) {
    GtkFileChooserNative* chooser = gtk_file_chooser_native_new(nullptr, parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                                nullptr, nullptr);
    auto* keep = new std::shared_ptr<PendingReply>(pending);
    g_signal_connect_data(
        chooser, "response",
        G_CALLBACK(+[](GtkNativeDialog* dialog, gint response, gpointer data) {
          auto& p = *static_cast<std::shared_ptr<PendingReply>*>(data);
          std::string result = "null";
          if (response == GTK_RESPONSE_ACCEPT) {
            if (gchar* path = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
              result = json(std::string(path)).dump();
              g_free(path);
            }
          }
          answer_json(p, result);
          g_object_unref(dialog);
        }),
        keep, [](gpointer d, GClosure*) { delete static_cast<std::shared_ptr<PendingReply>*>(d); }, GConnectFlags(0));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  }

  bool updates_enabled() const {
    return !updates_.public_key.empty() && updates_.endpoint.starts_with("http");
  }

  void check_for_update(const std::shared_ptr<PendingReply>& pending) {
    ThreadPool::shared().post([self = weak_from_this(), pending] {
      auto s = self.lock();
      if (!s) return;
      auto offer = updater::check(s->updates_, QUORIX_VERSION);
      run_on_main([self, pending, offer = std::move(offer)] {
        auto s = self.lock();
        if (!s) return;
        if (!offer) return answer_error(pending, offer.error());
        s->offer_ = *offer;
        if (!*offer) return answer_json(pending, "null");
        ordered_json info;
        info["version"] = (*offer)->version;
        info["notes"] = (*offer)->notes;
        info["date"] = (*offer)->date;
        answer_json(pending, info.dump());
      });
    });
  }

  void install_update(WebKitWebView* view, int progress_id, const std::shared_ptr<PendingReply>& pending) {
    if (!offer_ || !*offer_) return answer_error(pending, "aucune mise à jour proposée");
    ThreadPool::shared().post([self = weak_from_this(), view, progress_id, pending, offer = **offer_] {
      auto s = self.lock();
      if (!s) return;
      auto progress = [self, view, progress_id](std::uint64_t downloaded, std::optional<std::uint64_t> total) {
        run_on_main([self, view, progress_id, downloaded, total] {
          if (auto s = self.lock())
            s->callback(view, progress_id,
                        std::to_string(downloaded) + ", " + (total ? std::to_string(*total) : std::string("null")));
        });
      };
      auto done = updater::download_and_install(s->updates_, offer, progress);
      run_on_main([pending, done = std::move(done)] {
        if (!done) return answer_error(pending, done.error());
        answer_json(pending, "null");
      });
    });
  }

  // Events arrive from any thread; they are batched into one script call per window
  // each time the main loop gets to them.
  void queue_event(const std::string& name, const ordered_json& payload) {
    bool schedule = false;
    {
      std::lock_guard lock(events_mutex_);
      pending_events_.push_back(ordered_json::array({name, payload}));
      schedule = !flush_scheduled_;
      flush_scheduled_ = true;
    }
    if (schedule) {
      run_on_main([self = weak_from_this()] {
        if (auto s = self.lock()) s->flush_events();
      });
    }
  }

  void flush_events() {
    ordered_json batch = ordered_json::array();
    {
      std::lock_guard lock(events_mutex_);
      for (auto& e : pending_events_) batch.push_back(std::move(e));
      pending_events_.clear();
      flush_scheduled_ = false;
    }
    if (batch.empty()) return;
    const std::string js = "window.__quorixDeliver && window.__quorixDeliver(" + batch.dump() + ")";
    for (auto& v : views_)
      webkit_web_view_evaluate_javascript(v.view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }

  ShellOptions options_;
  bridge::Dispatcher dispatcher_;
  updater::Config updates_;
  std::optional<std::optional<updater::Offer>> offer_;
  WebKitWebContext* context_ = nullptr;
  std::vector<AppView> views_;
  std::vector<int> focus_listeners_;
  GlobalShortcuts shortcuts_;
  std::uint64_t events_id_ = 0;
  std::mutex events_mutex_;
  std::vector<ordered_json> pending_events_;
  bool flush_scheduled_ = false;
};

}  // namespace

fs::path default_ui_root() {
  if (auto dir = env::get("QUORIX_UI_DIR")) return *dir;
  auto exe = platform::process::current_executable();
  if (!exe) return "ui";
  auto bin = exe->parent_path();
  std::error_code ec;
  auto shared = bin.parent_path() / "share" / "quorix" / "ui";
  if (fs::exists(shared / "index.html", ec)) return shared;
  return bin / "ui";
}

int run_desktop_shell(const ShellOptions& options) {
  int argc = 1;
  char arg0[] = "quorix-launcher";
  char* argv_storage[] = {arg0, nullptr};
  char** argv = argv_storage;
  if (!gtk_init_check(&argc, &argv)) {
    log::line("impossible d'ouvrir l'affichage (DISPLAY)");
    return 1;
  }
  auto shell = std::make_shared<DesktopShell>(options);
  shell->build();
  platform::set_window_host(shell);
  app::run_setup_step();
  gtk_main();
  platform::set_window_host(nullptr);
  return 0;
}

}  // namespace quorix::shell
