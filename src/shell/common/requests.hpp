#pragma once
// The desktop shell's own requests (window control, dialogs, shortcuts, the self-updater):
// a table like the command bridge's, keyed by the request's kind. The shell fills it with
// its own handlers; the program entry adds the ones that need other modules (the updater),
// so that the shell depends on none of them.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace quorix::shell {

// Answers one request of the page. May be used from any thread; the answer reaches the
// page on the UI thread. Exactly one of resolve() or reject() is called.
class Responder {
 public:
  virtual ~Responder() = default;
  virtual void resolve(const ordered_json& value) = 0;
  virtual void reject(const std::string& error) = 0;
  // Calls the function the page registered under `id` (progress, focus, shortcuts) with
  // the arguments written as JavaScript (empty: none).
  virtual void callback(int id, const std::string& js_args) = 0;
};

using RequestHandler = std::function<void(const json& message, std::shared_ptr<Responder> responder)>;

class RequestTable {
 public:
  void add(std::string kind, RequestHandler handler) { handlers_[std::move(kind)] = std::move(handler); }
  const RequestHandler* find(std::string_view kind) const {
    auto it = handlers_.find(kind);
    return it == handlers_.end() ? nullptr : &it->second;
  }
  bool contains(std::string_view kind) const { return find(kind) != nullptr; }

 private:
  std::map<std::string, RequestHandler, std::less<>> handlers_;
};

}  // namespace quorix::shell
