#pragma once
#include <chrono>
#include <functional>

namespace quorix::shell {

// Runs the function on the GTK main loop; callable from any thread.
void run_on_main(std::function<void()> fn);

// The same, once the delay has passed.
void run_on_main_after(std::chrono::milliseconds delay, std::function<void()> fn);

}  // namespace quorix::shell
