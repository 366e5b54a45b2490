#pragma once
// How each kind of program is wired: the hooks through which the subsystems reach each other
// and the shell, set in this one place before any command runs.
namespace quorix::app {

enum class Host {
  desktop_window,  // quorix-launcher: the window, its set-up step and its services
  loopback_host,   // quorix-headless: the UI served to a browser on this machine
  command_line,    // quorixctl: one command, and the events it sends while it runs
};

// Sets every process hook for `host`, once, first thing in its program entry:
// - the tracker buttons come from this executable's own OpenXR sidecar;
// - the settings writers reach a running SteamVR through the tracker subsystem's connection;
// - in the window and the loopback host, the tracker loop drives the tracker pointer (moves and
//   clicks) once mouse control is on; a command-line run leaves the system pointer alone.
void wire(Host host);

}  // namespace quorix::app
