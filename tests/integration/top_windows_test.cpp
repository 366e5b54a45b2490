/*
 * Tests the top-level window functions directly on a private Xvfb display, using windows that this
 * test creates through its own Xlib connection. make_window can set a UTF-8 _NET_WM_NAME, a legacy
 * WM_NAME and a _NET_WM_PID. It then maps and syncs the window, so the server has it before the
 * code under test looks. order_of keeps enumerate()'s order but only for the given windows, which
 * is how stacking order is compared.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "platform/process.hpp"
#include "platform/top_windows.hpp"
#include "steamvr_sim.hpp"

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

namespace tw = quorix::platform::top_windows;

class TopWindows : public quorix::test::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ASSERT_TRUE(xvfb.available()) << "Xvfb is not installed (scripts/setup installs it)";
    env.set("DISPLAY", xvfb.display());
    display = XOpenDisplay(xvfb.display().c_str());
    ASSERT_NE(display, nullptr);
  }
  void TearDown() override {
    if (display) XCloseDisplay(display);
    SandboxTest::TearDown();
  }

  Window make_window(const char* net_wm_name, const char* wm_name_latin1, bool with_pid) {
    Window w = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
    if (net_wm_name)
      XChangeProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False),
                      XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(net_wm_name), static_cast<int>(std::strlen(net_wm_name)));
    if (wm_name_latin1) XStoreName(display, w, wm_name_latin1);
    if (with_pid) {
      // Xlib takes format-32 property data as an array of long, so the pid goes in a long and not
      // a pid_t.
      long pid = ::getpid();
      XChangeProperty(display, w, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&pid), 1);
    }
    XMapWindow(display, w);
    // XSync waits until the server has handled every request, so a following enumerate sees the
    // window mapped, with its properties.
    XSync(display, False);
    return w;
  }

  int map_state(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(display, w, &a);
    return a.map_state;
  }

  // Walks enumerate() in its order and keeps the ids found in ours, so the result lists our
  // windows topmost first.
  std::vector<tw::WindowId> order_of(const std::vector<Window>& ours) {
    std::vector<tw::WindowId> out;
    for (const auto& w : tw::enumerate())
      for (Window o : ours)
        if (w.id == o) out.push_back(w.id);
    return out;
  }

  quorix::test::Xvfb xvfb;
  Display* display = nullptr;
};

// named carries both titles, and _NET_WM_NAME wins over the WM_NAME "ignored". legacy has only a
// Latin-1 WM_NAME, which must come back as the UTF-8 "Café". With no pid the program path is
// empty; with this process's pid it resolves to the test program.
TEST_F(TopWindows, EnumerationGivesTitlesOwnersAndStackingOrder) {
  const Window named = make_window("Écran de contrôle ✓", "ignored", true);
  const Window legacy = make_window(nullptr, "Caf\xe9", false);

  auto all = tw::enumerate();
  const tw::TopWindow* a = nullptr;
  const tw::TopWindow* b = nullptr;
  for (const auto& w : all) {
    if (w.id == named) a = &w;
    if (w.id == legacy) b = &w;
  }
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->title, "Écran de contrôle ✓");
  EXPECT_EQ(a->program_path, quorix::platform::process::current_executable()->string());
  EXPECT_TRUE(a->visible);
  EXPECT_EQ(b->title, "Café");
  EXPECT_EQ(b->program_path, "");
  // Topmost first: the window mapped last lies on top.
  EXPECT_EQ(order_of({named, legacy}), (std::vector<tw::WindowId>{legacy, named}));
}

// hide unmaps the window and enumerate reports it as not visible. bring_to_foreground both puts
// the window on top and gives it input focus. On a destroyed window, hide and show report failure.
TEST_F(TopWindows, HideShowAndForegroundChangeTheRealWindowState) {
  const Window first = make_window("first", nullptr, true);
  const Window second = make_window("second", nullptr, true);

  EXPECT_TRUE(tw::hide(first));
  EXPECT_EQ(map_state(first), IsUnmapped);
  for (const auto& w : tw::enumerate()) {
    if (w.id == first) {
      EXPECT_FALSE(w.visible);
    }
  }

  EXPECT_TRUE(tw::show(first));
  EXPECT_EQ(map_state(first), IsViewable);

  EXPECT_TRUE(tw::bring_to_foreground(second));
  EXPECT_EQ(order_of({first, second}).front(), second);
  EXPECT_TRUE(tw::bring_to_foreground(first));
  EXPECT_EQ(order_of({first, second}).front(), first);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_EQ(focus, first);

  XDestroyWindow(display, second);
  XSync(display, False);
  EXPECT_FALSE(tw::hide(second));
  EXPECT_FALSE(tw::show(second));
}

// Both an unset DISPLAY and a display name other than the test's give an empty list and a failed
// show, even though a window exists on the test display.
TEST_F(TopWindows, WithoutADisplayThereAreNoWindows) {
  make_window("present", nullptr, true);
  ASSERT_FALSE(tw::enumerate().empty());
  for (const char* display_name : {static_cast<const char*>(nullptr), ":9999"}) {
    if (display_name)
      env.set("DISPLAY", display_name);
    else
      env.unset("DISPLAY");
    EXPECT_TRUE(tw::enumerate().empty());
    EXPECT_FALSE(tw::show(1));
  }
}

}  // namespace
