#pragma once
#include <functional>

namespace quorix::shell {

// Runs the function on the GTK main loop; callable from any thread.
void run_on_main(std::function<void()> fn);

}  // namespace quorix::shell
