#include "shell/gtk/gtk_window.hpp"

#include <gdk/gdkx.h>

#include <mutex>
#include <optional>
#include <utility>

namespace quorix::shell {

namespace {
std::expected<void, std::string> no_native_window() {
  return std::unexpected(std::string("la fenêtre n'est pas encore affichée"));
}
}  // namespace

// What other threads asked of the window since the main loop last ran it: only the latest
// of each kind counts.
struct GtkAppWindow::Posted {
  std::mutex mutex;
  std::optional<bool> visible;
  std::optional<std::pair<int, int>> centre;
  bool scheduled = false;
};

GtkAppWindow::GtkAppWindow(GtkWindow* window) : window_(window), posted_(std::make_shared<Posted>()) {
  // Closing is refused while kiosk mode makes the window not closable.
  g_signal_connect(window_, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer self) -> gboolean {
                     return static_cast<GtkAppWindow*>(self)->closable_ ? FALSE : TRUE;
                   }),
                   this);
  g_signal_connect(window_, "realize",
                   G_CALLBACK(+[](GtkWidget*, gpointer self) { static_cast<GtkAppWindow*>(self)->apply_functions(); }),
                   this);
}

bool GtkAppWindow::is_maximized() { return gtk_window_is_maximized(window_); }

bool GtkAppWindow::is_fullscreen() { return has_state(GDK_WINDOW_STATE_FULLSCREEN); }

bool GtkAppWindow::is_always_on_top() { return has_state(GDK_WINDOW_STATE_ABOVE); }

// As the window manager last reported it; a window not shown yet has none of the states.
bool GtkAppWindow::has_state(GdkWindowState state) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  return gdk && (gdk_window_get_state(gdk) & state);
}

std::expected<void, std::string> GtkAppWindow::unmaximize() {
  gtk_window_unmaximize(window_);
  return {};
}

std::expected<void, std::string> GtkAppWindow::set_fullscreen(bool on) {
  if (on)
    gtk_window_fullscreen(window_);
  else
    gtk_window_unfullscreen(window_);
  return {};
}

std::expected<void, std::string> GtkAppWindow::set_always_on_top(bool on) {
  gtk_window_set_keep_above(window_, on);
  return {};
}

std::expected<void, std::string> GtkAppWindow::set_resizable(bool on) {
  gtk_window_set_resizable(window_, on);
  return {};
}

std::expected<void, std::string> GtkAppWindow::set_minimizable(bool on) {
  minimizable_ = on;
  apply_functions();
  return {};
}

std::expected<void, std::string> GtkAppWindow::set_closable(bool on) {
  closable_ = on;
  gtk_window_set_deletable(window_, on);
  apply_functions();
  return {};
}

void GtkAppWindow::apply_functions() {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!gdk) return;
  // GDK_FUNC_ALL combined with other bits means "all but those".
  int removed = (minimizable_ ? 0 : GDK_FUNC_MINIMIZE) | (closable_ ? 0 : GDK_FUNC_CLOSE);
  gdk_window_set_functions(gdk, static_cast<GdkWMFunction>(removed ? (GDK_FUNC_ALL | removed) : GDK_FUNC_ALL));
}

std::expected<void, std::string> GtkAppWindow::set_visible(bool on) {
  if (on)
    gtk_widget_show(GTK_WIDGET(window_));
  else
    gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

std::expected<void, std::string> GtkAppWindow::set_click_through(bool on) {
  GtkWidget* widget = GTK_WIDGET(window_);
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk) return no_native_window();
  if (on) {
    cairo_region_t* empty = cairo_region_create();
    gdk_window_input_shape_combine_region(gdk, empty, 0, 0);
    cairo_region_destroy(empty);
  } else {
    gdk_window_input_shape_combine_region(gdk, nullptr, 0, 0);
  }
  return {};
}

std::expected<void, std::string> GtkAppWindow::cover(int x, int y, int width, int height) {
  gtk_window_unfullscreen(window_);
  gtk_window_unmaximize(window_);
  gtk_window_move(window_, x, y);
  gtk_window_resize(window_, width, height);
  gtk_window_set_keep_above(window_, TRUE);
  gtk_widget_show(GTK_WIDGET(window_));
  gtk_window_present(window_);
  return {};
}

platform::Placement GtkAppWindow::placement() {
  platform::Placement p;
  gtk_window_get_position(window_, &p.x, &p.y);
  gtk_window_get_size(window_, &p.width, &p.height);
  p.maximized = gtk_window_is_maximized(window_);
  return p;
}

std::expected<void, std::string> GtkAppWindow::restore(const platform::Placement& p) {
  gtk_window_unfullscreen(window_);
  // GTK sends new size hints on a later layout pass, the window manager leaves full screen
  // when it gets to it, and it maximises only a window whose hints let it grow. None of
  // these is ordered against the next turn of the main loop on a busy machine, so the
  // request is repeated until the window is maximised, for six seconds at most.
  // The window manager maximises a window on the monitor it stands on: it first goes back there.
  gtk_window_move(window_, p.x, p.y);
  if (p.maximized) {
    struct Remaximize {
      GtkWindow* window;
      int tries_left;
    };
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 150,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Remaximize*>(data);
          GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(r->window));
          if (!gdk || r->tries_left-- <= 0) return G_SOURCE_REMOVE;
          const GdkWindowState state = gdk_window_get_state(gdk);
          if (state & GDK_WINDOW_STATE_MAXIMIZED) return G_SOURCE_REMOVE;
          if (!(state & GDK_WINDOW_STATE_FULLSCREEN)) gtk_window_maximize(r->window);
          return G_SOURCE_CONTINUE;
        },
        new Remaximize{GTK_WINDOW(g_object_ref(window_)), 40},
        [](gpointer data) {
          auto* r = static_cast<Remaximize*>(data);
          g_object_unref(r->window);
          delete r;
        });
  } else {
    gtk_window_unmaximize(window_);
    gtk_window_resize(window_, p.width, p.height);
  }
  return {};
}

std::optional<std::uintptr_t> GtkAppWindow::native_handle() {
  GtkWidget* widget = GTK_WIDGET(window_);
  if (!gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return std::nullopt;
  return static_cast<std::uintptr_t>(gdk_x11_window_get_xid(gdk));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> GtkAppWindow::physical_size() {
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  int scale = gtk_widget_get_scale_factor(GTK_WIDGET(window_));
  if (w <= 0 || h <= 0) return std::nullopt;
  return std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(w * scale),
                                                 static_cast<std::uint32_t>(h * scale));
}

void GtkAppWindow::post_visible(bool on) {
  std::lock_guard lock(posted_->mutex);
  posted_->visible = on;
  schedule_posted();
}

void GtkAppWindow::post_centre(int x, int y) {
  std::lock_guard lock(posted_->mutex);
  posted_->centre.emplace(x, y);
  schedule_posted();
}

// Called with the posted lock held: at most one main-loop call is pending at a time.
void GtkAppWindow::schedule_posted() {
  if (posted_->scheduled) return;
  posted_->scheduled = true;
  struct Job {
    std::shared_ptr<Posted> posted;
    GtkWindow* window;
  };
  g_idle_add_full(
      G_PRIORITY_HIGH_IDLE,
      [](gpointer data) -> gboolean {
        auto* job = static_cast<Job*>(data);
        std::optional<bool> visible;
        std::optional<std::pair<int, int>> centre;
        {
          std::lock_guard lock(job->posted->mutex);
          visible = std::exchange(job->posted->visible, std::nullopt);
          centre = std::exchange(job->posted->centre, std::nullopt);
          job->posted->scheduled = false;
        }
        if (centre) {
          int w = 0, h = 0;
          gtk_window_get_size(job->window, &w, &h);
          gtk_window_move(job->window, centre->first - w / 2, centre->second - h / 2);
        }
        if (visible) {
          if (*visible)
            gtk_widget_show(GTK_WIDGET(job->window));
          else
            gtk_widget_hide(GTK_WIDGET(job->window));
        }
        return G_SOURCE_REMOVE;
      },
      new Job{posted_, GTK_WINDOW(g_object_ref(window_))},
      [](gpointer data) {
        auto* job = static_cast<Job*>(data);
        g_object_unref(job->window);
        delete job;
      });
}

}  // namespace quorix::shell
