/* Simulated vrmonitor.exe: SteamVR's status window. On the X display named by DISPLAY
 * it opens one top-level window titled "SteamVR Status" (_NET_WM_NAME in UTF-8 and
 * WM_NAME) carrying its process id in _NET_WM_PID, and runs until killed or until the
 * display goes away. Without a display it just runs until killed.
 * Scripting (environment): QUORIX_SIM_VRMONITOR_TITLE replaces the title. */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int main(void) {
  Display* d = XOpenDisplay(NULL);
  if (!d) {
    for (;;) pause();
  }
  const char* title = getenv("QUORIX_SIM_VRMONITOR_TITLE");
  if (!title) title = "SteamVR Status";

  Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 10, 10, 320, 200, 0, 0, 0x202020);
  XStoreName(d, w, title);
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                  (const unsigned char*)title, (int)strlen(title));
  long pid = (long)getpid();
  XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                  (const unsigned char*)&pid, 1);
  XClassHint hint = {"vrmonitor", "vrmonitor"};
  XSetClassHint(d, w, &hint);
  XMapWindow(d, w);
  XFlush(d);
  for (;;) {
    XEvent e;
    XNextEvent(d, &e);
  }
}
