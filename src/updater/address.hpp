#pragma once
// Which addresses the updater may fetch from: https anywhere; plain http only on this
// machine (the dev server and tests), where nobody on the way can answer in its place.
#include <string_view>

namespace quorix::updater {

// True for https://…, and for http:// whose host is localhost, 127.x.x.x or [::1], with an
// optional port and nothing else in the authority.
bool is_allowed_address(std::string_view url);

}  // namespace quorix::updater
