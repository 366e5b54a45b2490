/*
 * Moves std::function callbacks onto the default GLib main context: each is copied to the heap,
 * run once by run_once, and deleted by release when GLib drops the source.
 */
#include "shell/gtk/main_loop.hpp"

#include <glib.h>

namespace quorix::shell {

namespace {

gboolean run_once(gpointer p) {
  (*static_cast<std::function<void()>*>(p))();
  return G_SOURCE_REMOVE;
}

void release(gpointer p) { delete static_cast<std::function<void()>*>(p); }

}  // namespace

bool on_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

// GLib calls the function at once when this thread owns the loop's context.
void run_on_main(std::function<void()> fn) {
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once, new std::function<void()>(std::move(fn)), release);
}

void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn) {
  // A zero or negative delay skips the timer and goes through run_on_main, so on the main thread
  // it runs at once.
  if (delay <= std::chrono::milliseconds::zero()) return run_on_main(std::move(fn));
  g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(delay.count()), run_once,
                     new std::function<void()>(std::move(fn)), release);
}

}  // namespace quorix::shell
