/*
 * Declares the GTK implementation of the platform window interface, wrapping one GtkWindow that
 * gtk() returns for callers that need raw GTK calls. Queries and setters report failure as error
 * text in std::expected, while post_visible and post_centre are the posted calls, backed by the
 * Posted state held in posted_.
 */
#pragma once
#include <gtk/gtk.h>

#include <memory>

#include "platform/app_window.hpp"

namespace quorix::shell {

// A platform window backed by a GtkWindow. Used on the GTK main loop only, but for the
// posted calls, which any thread may make.
class GtkAppWindow : public platform::Window {
 public:
  explicit GtkAppWindow(GtkWindow* window);

  bool is_maximized() override;
  bool is_fullscreen() override;
  bool is_always_on_top() override;
  std::expected<void, std::string> unmaximize() override;
  std::expected<void, std::string> set_fullscreen(bool on) override;
  std::expected<void, std::string> set_always_on_top(bool on) override;
  std::expected<void, std::string> set_resizable(bool on) override;
  std::expected<void, std::string> set_minimizable(bool on) override;
  std::expected<void, std::string> set_closable(bool on) override;
  std::expected<void, std::string> set_visible(bool on) override;
  std::expected<void, std::string> set_click_through(bool on) override;
  std::expected<void, std::string> cover(int x, int y, int width, int height) override;
  platform::Placement placement() override;
  std::expected<void, std::string> restore(const platform::Placement& placement) override;
  std::optional<std::uintptr_t> native_handle() override;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> physical_size() override;
  void post_visible(bool on) override;
  void post_centre(int x, int y) override;

  // Shell requests read these flags: window.close and window.minimize leave the GtkWindow alone
  // when they are false, though window.close still answers.
  bool closable() const { return closable_; }
  bool minimizable() const { return minimizable_; }
  GtkWindow* gtk() const { return window_; }

 private:
  void apply_functions();
  bool has_state(GdkWindowState state);
  struct Posted;
  void schedule_posted();

  GtkWindow* window_;
  // Both start true, so the window is closable and minimizable until told otherwise.
  bool closable_ = true;
  bool minimizable_ = true;
  std::shared_ptr<Posted> posted_;
};

}  // namespace quorix::shell
