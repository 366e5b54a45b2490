/*
 * Runs the GTK desktop shell: a WebKit context that serves the UI through the app scheme, a main
 * web window, and a natively drawn cursor overlay. DesktopShell is the platform's window host, and
 * its view list puts the main window first; state_.main and on_focus rely on that. Page messages
 * come in through on_message, which checks the page and the message shape. handle then sends
 * "invoke" to the command dispatcher and every other kind to the request table. Events reach pages
 * through an EventBatcher as evaluated script. The set-up step runs once, started by a timer after
 * start, a timer after the main page loads, or the first command not listed by
 * served_before_setup.
 */
#include "shell/gtk/desktop_shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <memory>

#include "base/bounded_json.hpp"
#include "base/log.hpp"
#include "base/thread_pool.hpp"
#include "bridge/dispatch.hpp"
#include "platform/app_window.hpp"
#include "platform/environment.hpp"
#include "platform/process.hpp"
#include "shell/gtk/app_scheme.hpp"
#include "shell/gtk/bridge_script.hpp"
#include "shell/gtk/cursor_dot.hpp"
#include "shell/gtk/event_batcher.hpp"
#include "shell/gtk/navigation.hpp"
#include "shell/gtk/page_responder.hpp"
#include "shell/gtk/shell_requests.hpp"

namespace quorix::shell {

namespace fs = std::filesystem;

namespace {

// One window made by the shell; view stays null for the overlay, which has no page, so code that
// walks views_ must check it.
struct AppView {
  std::string label;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::shared_ptr<GtkAppWindow> platform_window;
};

// GLib allocates the encoded text; it is copied into the string and then freed.
std::string base64(const std::vector<std::uint8_t>& bytes) {
  gchar* enc = g_base64_encode(bytes.data(), bytes.size());
  std::string out(enc);
  g_free(enc);
  return out;
}

// Always owned by a shared_ptr, so GLib callbacks and the event subscription can hold weak
// pointers and do nothing once the shell is gone.
class DesktopShell : public platform::WindowHost, public std::enable_shared_from_this<DesktopShell> {
 public:
  explicit DesktopShell(const ShellOptions& options)
      : options_(options), dispatcher_(*options.commands, nullptr, ThreadPool::shared()) {
    // Requests from the options go in first; build adds the shell's own requests later with
    // add_shell_requests.
    if (options_.add_requests) options_.add_requests(requests_);
  }

  std::shared_ptr<platform::Window> find(std::string_view label) override {
    // Linear search by label; an unknown label gives null.
    for (auto& v : views_)
      if (v.label == label) return v.platform_window;
    return nullptr;
  }

  // The set-up step starts the machine's services, whose first rounds (processes to list,
  // folders to scan, the tracker loop) would take the cores from the web process while it
  // draws the first screen. It runs setup_after_load after the main page has loaded, at most
  // setup_latest after start, and in any case before a command that the first screen does
  // not need.
  void schedule_setup(std::chrono::milliseconds delay) {
    // Each call adds its own one-shot timer, so several may fire; run_setup_once makes every
    // firing after the first do nothing.
    if (!options_.setup_step || setup_done_) return;
    // The timer owns a heap-allocated weak pointer, which the destroy notify frees when the source
    // is removed.
    g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), &DesktopShell::on_setup_due,
                       new std::weak_ptr<DesktopShell>(weak_from_this()),
                       [](gpointer p) { delete static_cast<std::weak_ptr<DesktopShell>*>(p); });
  }
  // The overload with no argument uses setup_latest (4 s); run_desktop_shell calls it once the
  // main loop is about to start.
  void schedule_setup() { schedule_setup(setup_latest); }

  void run_setup_once() {
    if (setup_done_ || !options_.setup_step) return;
    // The flag is set before the step runs, so a call made from within the step returns at once.
    setup_done_ = true;
    options_.setup_step();
  }

  void build() {
    // The context must exist before any view, because make_view passes it to every view and the
    // app scheme is registered on it.
    context_ = webkit_web_context_new();
    register_app_scheme(context_, options_.ui_root);

    // The main window must be views_[0]: state_.main and on_focus both take it from that index.
    views_.push_back(make_window("main", "Quorix", "index.html", 1280, 800));
    // The API server is another origin than the app scheme: its session cookie must be kept.
    // Set once the page has started loading, when the data manager exists anyway; the page's
    // first request to the API server comes long after.
    WebKitCookieManager* cookies =
        webkit_website_data_manager_get_cookie_manager(webkit_web_context_get_website_data_manager(context_));
    webkit_cookie_manager_set_accept_policy(cookies, WEBKIT_COOKIE_POLICY_ACCEPT_ALWAYS);
    views_.push_back(make_overlay_window("cursor-overlay", "Quorix cursor", 60, 60));

    // The platform window is taken only after both windows are added, so it comes from the final
    // contents of views_.
    state_.main = views_[0].platform_window;
    state_.argv = options_.argv;
    // Shell requests are added only once state_ holds the main window and argv, which they are
    // given.
    add_shell_requests(requests_, state_);

    // Each batch is evaluated in every view that has a page, which skips the overlay. Results are
    // ignored, and a batch that arrives after the shell is gone is dropped.
    events_ = EventBatcher::subscribe([self = weak_from_this()](const std::string& script) {
      if (auto s = self.lock())
        for (auto& v : s->views_)
          if (v.view)
            webkit_web_view_evaluate_javascript(v.view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
    });
  }

 private:
  // One per view, owned by its signal connection and deleted by that connection's destroy notify.
  struct MessageContext {
    std::weak_ptr<DesktopShell> shell;
    WebKitWebView* view;
  };

  // Both kinds of window are undecorated and app-paintable, with an RGBA visual when the screen
  // offers one so that transparent backgrounds show through. The overlay is fixed-size, kept above
  // other windows, left out of the taskbar and pager, never focused, and parked at -1000,-1000
  // until it is placed. The main window gets a 960×600 minimum size.
  static void configure_window(GtkWindow* window, int width, int height, bool overlay) {
    gtk_window_set_decorated(window, FALSE);
    gtk_window_set_default_size(window, width, height);
    GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(GTK_WIDGET(window), rgba);
    gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
    if (overlay) {
      gtk_window_set_resizable(window, FALSE);
      gtk_window_set_keep_above(window, TRUE);
      gtk_window_set_skip_taskbar_hint(window, TRUE);
      gtk_window_set_skip_pager_hint(window, TRUE);
      gtk_window_set_accept_focus(window, FALSE);
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_UTILITY);
      gtk_window_move(window, -1000, -1000);
    } else {
      GdkGeometry min{};
      min.min_width = 960;
      min.min_height = 600;
      gtk_window_set_geometry_hints(window, nullptr, &min, GDK_HINT_MIN_SIZE);
    }
  }

  WebKitWebView* make_view() {
    WebKitUserContentManager* ucm = webkit_user_content_manager_new();
    // The updater part of the bridge is included only if "updater.check" is already in requests_
    // when the view is made. At that point the table holds only what add_requests put there in the
    // constructor. The script goes into the top frame only, at document start.
    WebKitUserScript* script = webkit_user_script_new(bridge_script(requests_.contains("updater.check")).c_str(),
                                                      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(ucm, script);
    // The content manager holds its own reference to the script.
    webkit_user_script_unref(script);
    // Messages from the page to the "quorix" handler expect a reply, and they reach on_message
    // through the signal connected below.
    webkit_user_content_manager_register_script_message_handler_with_reply(ucm, "quorix", nullptr);

    auto* view = WEBKIT_WEB_VIEW(
        g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", ucm, nullptr));
    GdkRGBA transparent{0, 0, 0, 0};
    // A transparent view background lets the RGBA window show through wherever the page paints
    // nothing.
    webkit_web_view_set_background_color(view, &transparent);
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    // Developer tools and console echo depend only on whether the variables exist, not on their
    // values.
    webkit_settings_set_enable_developer_extras(settings, platform::environment::get("QUORIX_DEVTOOLS").has_value());
    webkit_settings_set_enable_write_console_messages_to_stdout(
        settings, platform::environment::get("QUORIX_WEB_CONSOLE").has_value());

    // The context holds a weak pointer, so a message that arrives after the shell is gone is
    // refused in on_message.
    auto* ctx = new MessageContext{weak_from_this(), view};
    g_signal_connect_data(
        ucm, "script-message-with-reply-received::quorix", G_CALLBACK(&DesktopShell::on_message), ctx,
        [](gpointer p, GClosure*) { delete static_cast<MessageContext*>(p); }, GConnectFlags(0));
    // The view holds its own reference to the content manager, so this one can be dropped.
    g_object_unref(ucm);
    apply_navigation_policy(view);
    return view;
  }

  AppView make_window(const char* label, const char* title, const char* page, int width, int height) {
    AppView v;
    v.label = label;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    v.window = GTK_WINDOW(window);
    gtk_window_set_title(v.window, title);
    configure_window(v.window, width, height, false);
    v.view = make_view();
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(v.view));
    v.platform_window = std::make_shared<GtkAppWindow>(v.window);
    watch_main_window(window, v.view);
    // The URL is the app origin, "/", then the page, for example the origin followed by
    // "/index.html" for the main window.
    webkit_web_view_load_uri(v.view, (std::string(app_origin) + "/" + page).c_str());
    gtk_widget_show_all(window);
    return v;
  }

  // The overlay has no page: it neither uses the bridge nor listens to events. Its native
  // window is made when it is first needed (the set-up step makes it click-through), not
  // while the main window is being made.
  AppView make_overlay_window(const char* label, const char* title, int width, int height) {
    AppView v;
    v.label = label;
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    v.window = GTK_WINDOW(window);
    gtk_window_set_title(v.window, title);
    configure_window(v.window, width, height, true);
    GtkWidget* dot = make_cursor_dot();
    gtk_widget_set_size_request(dot, width, height);
    gtk_container_add(GTK_CONTAINER(window), dot);
    v.platform_window = std::make_shared<GtkAppWindow>(v.window);
    // Only the dot is shown here; the window itself stays hidden until something shows it.
    gtk_window_resize(v.window, width, height);
    gtk_widget_show(dot);
    return v;
  }

  void watch_main_window(GtkWidget* window, WebKitWebView* view) {
    // Destroying the main window ends gtk_main, which lets run_desktop_shell return.
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
    // Both focus signals pass the shell as a raw pointer, and on_focus reads event->in to tell
    // gaining focus from losing it.
    g_signal_connect(window, "focus-in-event", G_CALLBACK(&DesktopShell::on_focus), this);
    g_signal_connect(window, "focus-out-event", G_CALLBACK(&DesktopShell::on_focus), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* v, WebKitLoadEvent event, gpointer self) {
                       // Every finished load, reloads included, schedules another setup_after_load
                       // timer; run_setup_once keeps the step to one run.
                       if (event != WEBKIT_LOAD_FINISHED) return;
                       log::line(std::string("interface chargée : ") + webkit_web_view_get_uri(v));
                       static_cast<DesktopShell*>(self)->schedule_setup(setup_after_load);
                     }),
                     this);
    g_signal_connect(view, "load-failed",
                     G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) -> gboolean {
                       log::line(std::string("échec du chargement de ") + uri + " : " + error->message);
                       // Returning FALSE lets other handlers, and WebKit's default error page,
                       // deal with the failure.
                       return FALSE;
                     }),
                     nullptr);
  }

  static gboolean on_focus(GtkWidget*, GdkEventFocus* event, gpointer self) {
    auto* shell = static_cast<DesktopShell*>(self);
    for (int id : shell->state_.focus_listeners)
      call_page_callback(shell->views_[0].view, id, event->in ? "true" : "false");
    return FALSE;
  }

  static gboolean on_setup_due(gpointer data) {
    if (auto shell = static_cast<std::weak_ptr<DesktopShell>*>(data)->lock()) shell->run_setup_once();
    // One-shot. If the shell is gone, the weak pointer fails to lock and nothing runs.
    return G_SOURCE_REMOVE;
  }

  static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                             gpointer data) {
    auto* ctx = static_cast<MessageContext*>(data);
    auto shell = ctx->shell.lock();
    // Once the shell is gone, the message is not handled.
    if (!shell) return FALSE;
    // Only our own page may use the bridge.
    const gchar* uri = webkit_web_view_get_uri(ctx->view);
    // A view whose URI is null or lies outside app_page_prefix gets "forbidden", even when the
    // view belongs to this shell.
    if (!uri || !std::string_view(uri).starts_with(app_page_prefix)) {
      webkit_script_message_reply_return_error_message(reply, "forbidden");
      return TRUE;
    }
    // The JS value goes to JSON text and is parsed with the bridge message limits. A null text
    // becomes "null", and anything that is not an object with a string "kind" is answered with
    // "malformed message".
    gchar* text = jsc_value_to_json(value, 0);
    json message = bounded_json::parse_or_discarded(text ? text : "null", bounded_json::bridge_message);
    g_free(text);
    if (!message.is_object() || !message.contains("kind") || !message["kind"].is_string()) {
      webkit_script_message_reply_return_error_message(reply, "malformed message");
      return TRUE;
    }
    // The responder keeps the view, the reply and the JS context; returning TRUE means the reply
    // is answered later through it.
    shell->handle(std::move(message), std::make_shared<PageResponder>(ctx->view, reply, jsc_value_get_context(value)));
    return TRUE;
  }

  void handle(json m, const std::shared_ptr<PageResponder>& reply) {
    // on_message has already checked that "kind" exists and is a string.
    const std::string& kind = m["kind"].get_ref<const std::string&>();
    if (kind == "invoke") return invoke(std::move(m), reply);
    const RequestHandler* handler = requests_.find(kind);
    // An unknown kind is rejected with "unknown request " followed by the kind.
    if (!handler) return reply->reject("unknown request " + kind);
    (*handler)(m, reply);
  }

  // The message is the call's own: its arguments are moved on, not copied.
  void invoke(json m, const std::shared_ptr<PageResponder>& reply) {
    // A missing name becomes the empty string and goes to the dispatcher as is.
    const std::string name = m.value("name", "");
    // Without a served_before_setup predicate, the first command of any name runs the set-up step
    // first.
    if (!setup_done_ && !(options_.served_before_setup && options_.served_before_setup(name))) run_setup_once();
    auto args = m.find("args");
    // Absent "args" become an empty object. The callback rejects on error and wraps raw bytes as
    // {"__quorixBytes": base64 text}. Any other result is resolved as its JSON.
    dispatcher_.dispatch(name, args != m.end() ? std::move(*args) : json::object(), [reply](bridge::Result r) {
      if (!r) return reply->reject(r.error());
      if (auto* raw = std::get_if<bridge::RawBytes>(&*r)) {
        ordered_json wrapped;
        wrapped["__quorixBytes"] = base64(raw->bytes);
        return reply->resolve(wrapped);
      }
      reply->resolve(std::get<ordered_json>(*r));
    });
  }

  // 2 s after the main page finishes loading, or 4 s after start at the latest.
  static constexpr std::chrono::milliseconds setup_after_load{2000};
  static constexpr std::chrono::milliseconds setup_latest{4000};

  ShellOptions options_;
  bool setup_done_ = false;
  bridge::Dispatcher dispatcher_;
  RequestTable requests_;
  ShellState state_;
  WebKitWebContext* context_ = nullptr;
  std::vector<AppView> views_;
  std::shared_ptr<EventBatcher> events_;
};

}  // namespace

fs::path default_ui_root() {
  // QUORIX_UI_DIR is used as given, without checking that it exists.
  if (auto dir = platform::environment::get("QUORIX_UI_DIR")) return *dir;
  auto exe = platform::process::current_executable();
  // With no known executable path, the relative "ui" is resolved against the working directory.
  if (!exe) return "ui";
  auto bin = exe->parent_path();
  std::error_code ec;
  auto shared = bin.parent_path() / "share" / "quorix" / "ui";
  // For a program at prefix/bin/quorix, this tries prefix/share/quorix/ui. The check uses an error
  // code, so any error reading the path counts as "absent" and falls back to bin/ui.
  if (fs::exists(shared / "index.html", ec)) return shared;
  return bin / "ui";
}

int run_desktop_shell(const ShellOptions& options) {
  // GTK gets a made-up one-element argv, so it parses none of the program's real arguments.
  int argc = 1;
  char arg0[] = "quorix-launcher";
  char* argv_storage[] = {arg0, nullptr};
  char** argv = argv_storage;
  // gtk_init_check fails when no display can be opened, and the shell then exits with code 1.
  if (!gtk_init_check(&argc, &argv)) {
    log::line("impossible d'ouvrir l'affichage (DISPLAY)");
    return 1;
  }
  auto shell = std::make_shared<DesktopShell>(options);
  // Order matters: the windows are built before the shell becomes window host, window_step runs
  // once the windows exist, and the 4 s set-up timer is added just before the main loop starts.
  shell->build();
  platform::set_window_host(shell);
  if (options.window_step) options.window_step();
  shell->schedule_setup();
  gtk_main();
  // The host is cleared once the main loop has ended, when the main window has been destroyed.
  platform::set_window_host(nullptr);
  return 0;
}

}  // namespace quorix::shell
