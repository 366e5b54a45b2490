#pragma once
#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "shell/common/requests.hpp"

namespace quorix::shell {

// Answers one message of a page through WebKit's script-message reply. Replies travel as
// JSON text so that objects keep their member order; the page's script parses them.
//
// The reply's string lives in the context that the message arrived in: the UI process's
// one shared script engine, kept alive here until the reply is sent. A context of our own
// would be a second engine in the process, with its own heap, for nothing but strings.
class PageResponder : public Responder {
 public:
  PageResponder(WebKitWebView* view, WebKitScriptMessageReply* reply, JSCContext* context);
  ~PageResponder() override;
  PageResponder(const PageResponder&) = delete;
  PageResponder& operator=(const PageResponder&) = delete;

  void resolve(const ordered_json& value) override;
  // Sends JSON text that is already serialised.
  void resolve_text(std::string json_text);
  void reject(const std::string& error) override;
  void callback(int id, const std::string& js_args) override;

 private:
  WebKitWebView* view_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

// Calls window.__quorixCallback(id, args) in the page.
void call_page_callback(WebKitWebView* view, int id, const std::string& js_args);

}  // namespace quorix::shell
