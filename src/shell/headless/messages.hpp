#pragma once
// Texts of the loopback host that a person reads.

namespace quorix::headless::messages {

// Shown instead of the launcher when its address is opened without the per-run token.
inline constexpr const char* missing_token_page =
    "<!doctype html><html lang=\"fr\"><head><meta charset=\"utf-8\"><title>Quorix</title></head><body>"
    "<main><h1>Quorix</h1>"
    "<p>Cette adresse demande le jeton du launcher. Ouvrez l'adresse complète, avec <code>?token=</code>, "
    "que <code>quorix-headless</code> affiche à son démarrage (ligne <code>QUORIX_HEADLESS_READY</code>) "
    "et que <code>scripts/run</code> imprime.</p>"
    "<p lang=\"en\">This address needs the launcher's token. Open the full address, with <code>?token=</code>, "
    "that <code>quorix-headless</code> prints when it starts (line <code>QUORIX_HEADLESS_READY</code>) "
    "and that <code>scripts/run</code> prints.</p>"
    "</main></body></html>";

}  // namespace quorix::headless::messages
