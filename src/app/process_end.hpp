#pragma once
// How every program of the launcher ends.
namespace quorix::app {

// Ends the process with `code`: its services are stopped first (a few seconds at most), the
// tracking runtime is let go, standard output and error are flushed, and the process then ends
// without running the destructors of static objects or unloading modules. A loop that overran
// its stop, a detached worker or a pool thread may still be running then, and must never find
// what it uses destroyed or unloaded under it.
[[noreturn]] void end_process(int code);

}  // namespace quorix::app
