#pragma once
#include <gtk/gtk.h>

namespace quorix::shell {

// The cursor overlay's only content: a 16-pixel round dot in the brand violet, with a white
// border and a soft glow, centred on a transparent background. Drawn natively, so the
// overlay costs no web process of its own.
GtkWidget* make_cursor_dot();

}  // namespace quorix::shell
