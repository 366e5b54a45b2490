#include "shell/gtk/page_responder.hpp"

#include "shell/gtk/main_loop.hpp"

namespace quorix::shell {

namespace {

void release(WebKitWebView* view, WebKitScriptMessageReply* reply, JSCContext* context) {
  webkit_script_message_reply_unref(reply);
  g_object_unref(context);
  g_object_unref(view);
}

void answer(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
  JSCValue* value = jsc_value_new_string(context, text.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
}

}  // namespace

PageResponder::PageResponder(WebKitWebView* view, WebKitScriptMessageReply* reply, JSCContext* context)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))) {}

// A command that runs on the main loop answers there: its reply is sent at once, without
// a task for the loop. One that ran on a pool thread hands its reply to the loop.
PageResponder::~PageResponder() {
  // The last holder may be a pool thread: WebKit objects are released on the main loop.
  if (on_main_thread())
    release(view_, reply_, context_);
  else
    run_on_main([view = view_, reply = reply_, context = context_] { release(view, reply, context); });
}

void PageResponder::resolve(const ordered_json& value) { resolve_text(value.dump()); }

void PageResponder::resolve_text(std::string json_text) {
  if (on_main_thread()) return answer(reply_, context_, json_text);
  run_on_main([reply = reply_, context = context_, text = std::move(json_text)] { answer(reply, context, text); });
}

void PageResponder::reject(const std::string& error) {
  if (on_main_thread()) return webkit_script_message_reply_return_error_message(reply_, error.c_str());
  run_on_main([reply = reply_, error] { webkit_script_message_reply_return_error_message(reply, error.c_str()); });
}

void PageResponder::callback(int id, const std::string& js_args) {
  run_on_main([view = view_, id, js_args] { call_page_callback(view, id, js_args); });
}

void call_page_callback(WebKitWebView* view, int id, const std::string& js_args) {
  std::string js = "window.__quorixCallback && window.__quorixCallback(" + std::to_string(id) +
                   (js_args.empty() ? "" : ", " + js_args) + ")";
  webkit_web_view_evaluate_javascript(view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quorix::shell
