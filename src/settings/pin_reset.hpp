#pragma once
// The operator's way back in when the PIN is forgotten, lost or damaged: signing in again
// with the password of the account this machine is registered to. The launcher itself asks
// the API server, so a page that only claims a sign-in replaces nothing, and an account
// other than the machine's (anyone can make one) is refused.
#include <expected>
#include <string>

namespace quorix::settings {

inline constexpr const char* reset_no_server = "Serveur de comptes non configuré";
inline constexpr const char* reset_not_registered =
    "Cette machine n'est pas enregistrée : le mot de passe ne peut pas être vérifié";
inline constexpr const char* reset_refused = "Identifiants refusés par le serveur";
inline constexpr const char* reset_other_account = "Ce compte n'est pas celui de cette machine";
inline constexpr const char* reset_unreachable = "Serveur de comptes injoignable : ";  // + the client's text

// The API server's origin: QUORIX_API_ORIGIN, else the update host (QUORIX_UPDATE_HOST),
// which the same server serves. Only https, or http on this machine.
std::expected<std::string, std::string> api_origin();

// Replaces the PIN once the server has accepted `email` and `password` for the account
// that owns this machine's token. A refusal counts as a wrong PIN attempt, and while
// wrong attempts have to wait nothing is asked of the server.
std::expected<void, std::string> reset_operator_pin(const std::string& email, const std::string& password,
                                                    const std::string& pin);

}  // namespace quorix::settings
