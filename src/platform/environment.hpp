#pragma once
// This process's environment variables.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::platform::environment {

// Every variable as "NAME=value", in UTF-8 and in the system's order.
std::vector<std::string> entries();

// Calls `visit` with each variable as "NAME=value", in UTF-8 and in the system's order, until
// it returns false, without copying the whole environment. An entry lives only for its call.
void visit_entries(const std::function<bool(std::string_view)>& visit);

// Looks a variable up among entries of the form "NAME=value" the way Windows does: the
// name is compared without regard to ASCII case. An exact-case match wins when several
// variables differ only by case.
std::optional<std::string_view> find(const std::vector<std::string>& entries, std::string_view name);

// Looks a variable up the way Windows does: the name is compared without regard to
// ASCII case. An exact-case match wins when several variables differ only by case.
std::optional<std::string> get(std::string_view name);

// Sets a variable of this process, seen by what it loads and starts from then on. The
// error is the system's text (a name that is empty or holds '=', a value that holds NUL).
std::expected<void, std::string> set(const std::string& name, const std::string& value);

}  // namespace quorix::platform::environment
