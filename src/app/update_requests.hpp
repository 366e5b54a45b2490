#pragma once
#include "shell/common/requests.hpp"

namespace quorix::app {

// updater.check and updater.install, offered to the page only when updates are
// configured (an update host and a public key).
void add_update_requests(shell::RequestTable& table);

}  // namespace quorix::app
