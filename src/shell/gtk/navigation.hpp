#pragma once
#include <webkit2/webkit2.h>

namespace quorix::shell {

// Our page never navigates away from the app origin: links to the web open in the
// browser, and every other navigation is refused.
void apply_navigation_policy(WebKitWebView* view);

}  // namespace quorix::shell
