#include "shell/gtk/gtk_window.hpp"

#include <gdk/gdkx.h>

namespace quorix::shell {

namespace {
std::expected<void, std::string> no_native_window() {
  return std::unexpected(std::string("la fenêtre n'est pas encore affichée"));
}
}  // namespace

GtkAppWindow::GtkAppWindow(GtkWindow* window) : window_(window) {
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
  // GTK sends new size hints and any move or resize on its next layout pass, and the
  // window manager maximises only a window whose hints let it grow: a maximised window is
  // maximised again once that pass is done, and keeps the size the manager remembers.
  if (p.maximized) {
    g_idle_add_full(
        GDK_PRIORITY_REDRAW + 10,
        [](gpointer w) -> gboolean {
          gtk_window_maximize(GTK_WINDOW(w));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(window_), g_object_unref);
  } else {
    gtk_window_move(window_, p.x, p.y);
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

}  // namespace quorix::shell
