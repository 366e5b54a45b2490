#pragma once
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorix::settings {

// The machine token issued by the server, stored under per-user data protection.
std::optional<std::string> read_machine_token();
std::expected<void, std::string> write_machine_token(const std::string& token);
void delete_machine_token();

// The last signed-in session, sealed with an HMAC keyed by the machine identifier so a
// copy from another machine or an edited file is not used.
std::optional<std::string> read_cached_session();
std::expected<void, std::string> write_cached_session(const std::string& json);
void delete_cached_session();

// 64 lowercase hex characters: HMAC-SHA256 of the text keyed with the machine identifier.
std::string session_seal(std::string_view json, std::string_view machine_id);
// The cached session from the file's content, or nullopt when the seal does not match.
std::optional<std::string> open_sealed_session(std::string_view content, std::string_view machine_id);

}  // namespace quorix::settings
