/*
 * Connects a decide-policy handler to a web view that lets app pages load, hands http and https
 * links to the desktop's default handler, and refuses every other navigation or new-window
 * request.
 */
#include "shell/gtk/navigation.hpp"

#include <string>

#include "shell/gtk/app_scheme.hpp"

namespace quorix::shell {

namespace {

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Response decisions and any other kind return FALSE, leaving them to WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitURIRequest* request =
      webkit_navigation_action_get_request(webkit_navigation_policy_decision_get_navigation_action(nav));
  std::string uri = webkit_uri_request_get_uri(request);
  if (uri.starts_with(app_page_prefix)) return FALSE;
  if (uri.starts_with("https://") || uri.starts_with("http://"))
    g_app_info_launch_default_for_uri(uri.c_str(), nullptr, nullptr);
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

}  // namespace

void apply_navigation_policy(WebKitWebView* view) {
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
}

}  // namespace quorix::shell
