#pragma once
// Reading the camera's JSON answers. Each body has already been bounded in size by the
// client; these readers accept any bytes and never throw.
//
// Plain C++ without std::expected, so that the fuzzing build (clang) compiles it too.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorix::camera::ccapi {

// The member names of the answer to `/ccapi/` (the API versions the camera offers), in the
// order they appear; nothing when the body is not a JSON object.
std::optional<std::vector<std::string>> probe_versions(std::string_view body);

// The greatest name beginning with "ver", by byte-wise comparison; "ver100" when none does.
// Names holding anything but ASCII letters and digits are passed over.
std::string choose_version(const std::vector<std::string>& names);

// The version to poll events with: the greatest one (as choose_version compares them)
// whose own listing in the `/ccapi` answer serves `<version>/event/polling`. A camera
// lists under each version only what that version adds or changes, so the greatest
// version may not poll at all. Nothing when no version lists it.
std::optional<std::string> polling_version(std::string_view body);

// The query a poll of this version sends: ver100 keeps the poll going with
// `continue=on`; later versions wait for an event with `timeout=long`.
std::string polling_query(const std::string& version);

// The text entries of the member `addedcontents` of a poll answer, in order (none when the
// member is missing or not an array); nothing when the body is not JSON at all.
std::optional<std::vector<std::string>> added_contents(std::string_view body);

}  // namespace quorix::camera::ccapi
