/*
 * Paints the cursor overlay's dot with cairo from a GTK drawing area's draw handler, so the window
 * needs no page; each redraw centres the shapes on the area's current allocation.
 */
#include "shell/gtk/cursor_dot.hpp"

namespace quorix::shell {

namespace {

// Byte-sized channel values divided by 255 into cairo's 0–1 range.
constexpr double fill_red = 0x63 / 255.0, fill_green = 0x66 / 255.0, fill_blue = 0xf1 / 255.0;
constexpr double dot_radius = 8.0;
constexpr double border_width = 2.0;
constexpr double glow_radius = 8.0;

gboolean draw_dot(GtkWidget* widget, cairo_t* cr, gpointer) {
  const double cx = gtk_widget_get_allocated_width(widget) / 2.0;
  const double cy = gtk_widget_get_allocated_height(widget) / 2.0;

  // SOURCE replaces pixels instead of blending, so this clears the whole area to fully
  // transparent; OVER is restored so the glow and dot layer on top of each other.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);

  // The glow is a ring from the dot's edge at radius 8 out to radius 16, fading from 0.6 alpha to
  // none.
  cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, dot_radius, cx, cy, dot_radius + glow_radius);
  cairo_pattern_add_color_stop_rgba(glow, 0, fill_red, fill_green, fill_blue, 0.6);
  cairo_pattern_add_color_stop_rgba(glow, 1, fill_red, fill_green, fill_blue, 0);
  cairo_set_source(cr, glow);
  cairo_arc(cr, cx, cy, dot_radius + glow_radius, 0, 2 * G_PI);
  cairo_fill(cr);
  cairo_pattern_destroy(glow);

  // The fill radius is 7 because the 2-pixel stroke is centred on the path: it reaches from 6 to
  // 8, so the outer edge stays at the dot radius.
  cairo_arc(cr, cx, cy, dot_radius - border_width / 2, 0, 2 * G_PI);
  cairo_set_source_rgb(cr, fill_red, fill_green, fill_blue);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, border_width);
  cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
  cairo_stroke(cr);
  return TRUE;
}

}  // namespace

GtkWidget* make_cursor_dot() {
  GtkWidget* area = gtk_drawing_area_new();
  g_signal_connect(area, "draw", G_CALLBACK(draw_dot), nullptr);
  return area;
}

}  // namespace quorix::shell
