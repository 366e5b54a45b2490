#pragma once
#include <string>

namespace quorix::shell {

// The script injected into every page before its own scripts: window.quorix and the
// hooks the shell calls to deliver events and callbacks.
std::string bridge_script(bool with_updater);

}  // namespace quorix::shell
