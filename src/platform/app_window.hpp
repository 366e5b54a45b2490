#pragma once
// The application windows, looked up by label ("main", "cursor-overlay"). The desktop
// shell installs a host; without one (headless host, command line) no window exists.
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quorix::platform {

// Where a window stands when it is neither full-screen nor minimised.
struct Placement {
  int x = 0, y = 0, width = 0, height = 0;
  bool maximized = false;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual bool is_maximized() = 0;
  virtual bool is_fullscreen() = 0;
  virtual bool is_always_on_top() = 0;
  virtual std::expected<void, std::string> unmaximize() = 0;
  virtual std::expected<void, std::string> set_fullscreen(bool on) = 0;
  virtual std::expected<void, std::string> set_always_on_top(bool on) = 0;
  virtual std::expected<void, std::string> set_resizable(bool on) = 0;
  virtual std::expected<void, std::string> set_minimizable(bool on) = 0;
  virtual std::expected<void, std::string> set_closable(bool on) = 0;
  virtual std::expected<void, std::string> set_visible(bool on) = 0;
  // Pointer input passes through to the windows beneath.
  virtual std::expected<void, std::string> set_click_through(bool on) = 0;
  // Restores the window and shows it on top of the others over the rectangle.
  virtual std::expected<void, std::string> cover(int x, int y, int width, int height) = 0;
  virtual Placement placement() = 0;
  // Leaves full-screen and puts the window back where the placement says: maximised on the
  // monitor at its position, or not maximised at its position and size.
  virtual std::expected<void, std::string> restore(const Placement& placement) = 0;
  virtual std::optional<std::uintptr_t> native_handle() = 0;
  // From any thread, without waiting for the window's own thread: shows or hides the
  // window, or puts its centre on (x, y) without activating, resizing or raising it. Moves
  // made faster than that thread runs them collapse into the last one.
  virtual void post_visible(bool on) = 0;
  virtual void post_centre(int x, int y) = 0;
  virtual std::optional<std::pair<std::uint32_t, std::uint32_t>> physical_size() = 0;
};

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  virtual std::shared_ptr<Window> find(std::string_view label) = 0;
};

void set_window_host(std::shared_ptr<WindowHost> host);
std::shared_ptr<Window> find_window(std::string_view label);

}  // namespace quorix::platform
