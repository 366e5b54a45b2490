#pragma once
// What every system's implementation of http.hpp shares: the address rule and the
// client's own failures, phrased once.
#include <chrono>
#include <cstdint>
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

// Holds the body back to the request's limit, when it has one: after each chunk, waits
// until the bytes received since `started` could have arrived at that rate, in short steps
// so that a cancellation is seen. The average over the whole body stays within the limit,
// however large the chunks a system's client reads at once.
void pace(const Request& request, std::uint64_t received, std::chrono::steady_clock::time_point started);

}  // namespace quorix::platform::http
