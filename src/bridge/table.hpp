#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "bridge/args.hpp"
#include "bridge/reply.hpp"

namespace quorix::bridge {

namespace detail {

template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};

template <class T>
Reply to_reply(T&& value) {
  using V = std::decay_t<T>;
  if constexpr (std::is_same_v<V, RawBytes>) {
    return Reply{std::forward<T>(value)};
  } else if constexpr (is_optional<V>::value) {
    if (!value) return Reply{ordered_json(nullptr)};
    return to_reply(std::move(*value));
  } else {
    return Reply{ordered_json(std::forward<T>(value))};
  }
}

template <class F, class Tuple>
Result call(F& f, Tuple&& args) {
  using R = decltype(std::apply(f, std::forward<Tuple>(args)));
  if constexpr (std::is_void_v<R>) {
    std::apply(f, std::forward<Tuple>(args));
    return Reply{ordered_json(nullptr)};
  } else if constexpr (is_expected<R>::value) {
    auto r = std::apply(f, std::forward<Tuple>(args));
    if (!r) return std::unexpected(std::move(r.error()));
    if constexpr (std::is_void_v<typename R::value_type>) {
      return Reply{ordered_json(nullptr)};
    } else {
      return to_reply(std::move(*r));
    }
  } else {
    return to_reply(std::apply(f, std::forward<Tuple>(args)));
  }
}

}  // namespace detail

// The command table: every command's name, its thread of execution, and a handler that
// decodes the declared arguments and runs the body.
class Table {
 public:
  using Handler = std::function<Result(const json& args)>;
  struct Entry {
    std::string name;
    bool async = false;
    Handler handler;
  };

  template <class Params, class F>
  void sync(std::string name, Params params, F body) {
    // The handler keeps a copy of the name for its texts: it is made before the name is moved.
    auto handler = wrap(name, std::move(params), std::move(body));
    add(std::move(name), false, std::move(handler));
  }

  template <class Params, class F>
  void async(std::string name, Params params, F body) {
    // The handler keeps a copy of the name for its texts: it is made before the name is moved.
    auto handler = wrap(name, std::move(params), std::move(body));
    add(std::move(name), true, std::move(handler));
  }

  const Entry* find(std::string_view name) const;
  std::vector<std::string> names() const;
  size_t size() const { return entries_.size(); }

 private:
  template <class Params, class F>
  static Handler wrap(const std::string& name, Params params, F body) {
    return [name, params = std::move(params), body = std::move(body)](const json& args) mutable -> Result {
      auto decoded = params.decode(args, name);
      if (!decoded) return std::unexpected(decoded.error());
      return detail::call(body, std::move(*decoded));
    };
  }

  void add(std::string name, bool async, Handler handler);

  std::map<std::string, Entry, std::less<>> entries_;
};

}  // namespace quorix::bridge
