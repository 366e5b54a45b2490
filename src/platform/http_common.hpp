#pragma once
// What every system's implementation of http.hpp shares: the address rule and the
// client's own failures, phrased once.
#include <optional>
#include <string>

#include "platform/http.hpp"

namespace quorix::platform::http {

// A failure for anything but an http or https address; nullopt for those.
std::optional<Error> refuse_address(const std::string& url);
bool is_https(const std::string& url);

Error status_failure(long status, const std::string& url);
Error stalled_failure(const Request& request, bool answered);
Error over_time_failure(const Request& request, bool answered);
Error cancelled_failure(const Request& request, bool answered);

}  // namespace quorix::platform::http
