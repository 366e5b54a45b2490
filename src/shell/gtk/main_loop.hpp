#pragma once
#include <chrono>
#include <functional>

namespace quorix::shell {

// True on the thread that runs the GTK main loop, while it runs it.
bool on_main_thread();

// Runs the function on the GTK main loop; callable from any thread. On the main loop's own
// thread it runs at once.
void run_on_main(std::function<void()> fn);

// The same, once the delay has passed.
void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn);

}  // namespace quorix::shell
