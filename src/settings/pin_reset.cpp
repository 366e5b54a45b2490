/*
 * Resets a forgotten operator PIN once the API server confirms the operator's account.
 * reset_operator_pin checks the new PIN and the shared attempt wait, asks the server who owns this
 * machine by its id and token, then signs in with the given email and password, and replaces the
 * PIN only when both answers name the same user id. Each request is a JSON post with no redirects
 * and bounded size and time, sent only to an https origin or a loopback http one.
 */
#include "settings/pin_reset.hpp"

#include <algorithm>
#include <chrono>

#include "base/bounded_json.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "core/env.hpp"
#include "platform/http.hpp"
#include "settings/identity.hpp"
#include "settings/operator_pin.hpp"
#include "settings/sign_in.hpp"

namespace quorix::settings {

namespace {

// Far above an account record; the answer is refused past it.
constexpr std::size_t max_answer_bytes = 16 * 1024;
constexpr std::chrono::seconds answer_time_limit{20};

bool all_of(std::string_view text, std::string_view allowed) {
  // An empty text never passes.
  return !text.empty() && text.find_first_not_of(allowed) == std::string_view::npos;
}

// http://localhost, http://[::1] or http://127.x.x.x, with an optional port and nothing else.
bool is_loopback_http(std::string_view origin) {
  if (!origin.starts_with("http://")) return false;
  std::string_view host = origin.substr(7);
  std::string_view port;
  // For [::1] the port separator must come right after the closing bracket, at index 5.
  const auto colon = host.starts_with("[::1]") ? std::size_t{5} : host.find(':');
  if (colon != std::string_view::npos) {
    if (colon < host.size() && host[colon] != ':') return false;
    // The min covers a bare [::1], where the separator index equals the host's size and the port
    // is empty.
    port = host.substr(std::min(colon + 1, host.size()));
    host = host.substr(0, colon);
    if (!port.empty() && !all_of(port, "0123456789")) return false;
  }
  if (host == "localhost" || host == "[::1]") return true;
  return host.starts_with("127.") && all_of(host, "0123456789.") && std::count(host.begin(), host.end(), '.') == 3;
}

struct Answer {
  long status = 0;  // 0: no answer
  std::string error;
  json body;
};

Answer post(const std::string& url, const json& body) {
  platform::http::Request request(url);
  request.json_body = body.dump();
  request.max_redirects = 0;
  request.connect_timeout = std::chrono::seconds(10);
  request.time_limit = answer_time_limit;
  std::string text;
  auto got = platform::http::get(request, [&](std::string_view chunk) -> std::optional<std::string> {
    // A body that would pass 16 KiB is not appended, and this text is given back to the HTTP
    // client.
    if (text.size() + chunk.size() > max_answer_bytes) return "answer too large";
    text.append(chunk);
    return std::nullopt;
  });
  // On a client failure the status and message come from the client's error; callers read status 0
  // as no answer.
  if (!got) return {got.error().status, got.error().message, nullptr};
  return {got->status, {}, bounded_json::parse_or_discarded(text, bounded_json::peer_answer)};
}

// The account id in `user.id` of `record`, empty when there is none.
std::string user_id(const json& record) {
  // Checks with contains before indexing, so a missing key is never looked up on the const record.
  if (!record.is_object() || !record.contains("user")) return {};
  const auto& user = record["user"];
  if (!user.is_object() || !user.contains("id") || !user["id"].is_string()) return {};
  return user["id"].get<std::string>();
}

}  // namespace

std::expected<std::string, std::string> api_origin() {
  auto origin = env::get("QUORIX_API_ORIGIN");
  // A blank QUORIX_API_ORIGIN falls back to the update host as well.
  if (!origin || text::trimmed(*origin).empty()) origin = env::get("QUORIX_UPDATE_HOST");
  std::string trimmed = origin ? text::trimmed(*origin) : std::string();
  while (trimmed.ends_with('/')) trimmed.pop_back();
  if (trimmed.empty() || trimmed.find_first_of(" \t\r\n") != std::string::npos) return std::unexpected(reset_no_server);
  if (!trimmed.starts_with("https://") && !is_loopback_http(trimmed)) return std::unexpected(reset_no_server);
  return trimmed;
}

std::expected<void, std::string> reset_operator_pin(const std::string& email, const std::string& password,
                                                    const std::string& pin) {
  if (!is_valid_pin(pin)) return std::unexpected(pin_format_message);
  // Checks the shared wait before contacting the server; only the final sign-in mismatch counts a
  // failure.
  if (auto allowed = attempt_allowed(); !allowed) return allowed;
  auto origin = api_origin();
  if (!origin) return std::unexpected(origin.error());
  const auto token = read_machine_token();
  if (!token) return std::unexpected(reset_not_registered);

  // Whose machine this is, as the server knows it from the machine's own token.
  const auto machine =
      post(*origin + "/api/machine-auth/login", {{"machine_id", get_machine_id()}, {"machine_token", *token}});
  // An unreachable server or an unknown machine never counts as a wrong attempt.
  if (machine.status == 0) return std::unexpected(reset_unreachable + machine.error);
  const auto& answer = machine.body;
  const bool succeeded = answer.is_object() && answer.contains("success") && answer["success"] == true;
  // The owner is data.user.id of an answer whose success is true; anything else reads as not
  // registered.
  const auto owner = succeeded && answer.contains("data") ? user_id(answer["data"]) : std::string();
  if (owner.empty()) return std::unexpected(reset_not_registered);

  const auto signed_in = post(*origin + "/api/auth/sign-in/email", {{"email", email}, {"password", password}});
  if (signed_in.status == 0) return std::unexpected(reset_unreachable + signed_in.error);
  // Any non-2xx sign-in, or one without user.id, counts as refused credentials.
  const auto account = signed_in.status / 100 == 2 ? user_id(signed_in.body) : std::string();
  if (account.empty() || account != owner) {
    count_failed_attempt();
    // Both the refused and the other-account cases count one failed attempt in the shared PIN
    // lockout.
    return std::unexpected(account.empty() ? reset_refused : reset_other_account);
  }
  // replace_operator_pin also clears the wrong-attempt count.
  return replace_operator_pin(pin);
}

}  // namespace quorix::settings
