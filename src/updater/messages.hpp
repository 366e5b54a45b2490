/*
 * Fixed French texts of the updater's failures. Entries marked in their trailing comment are
 * prefixes, and the caller appends a detail after them.
 */
#pragma once
// Texts of the updater's failures, shown to the operator word for word.

namespace quorix::updater::messages {

inline constexpr const char* not_configured = "Mises à jour non configurées";
// parse_public_key returns this for every failure, including a failed sodium_init.
inline constexpr const char* bad_public_key = "Clé publique de mise à jour invalide";
inline constexpr const char* unsigned_update = "Mise à jour non signée";
inline constexpr const char* bad_signature = "Signature de la mise à jour invalide";
// Given when the key id in the signature differs from that of the configured key.
inline constexpr const char* unknown_key = "Clé de mise à jour inconnue";
// Callers add " : " and the detail, so this text has no trailing separator.
inline constexpr const char* unreadable_manifest = "Manifeste de mise à jour illisible";  // + " : " detail
inline constexpr const char* unreadable_version = "Version de mise à jour illisible : ";  // + version
inline constexpr const char* unreadable_package = "Paquet de mise à jour illisible";      // + " : " detail
inline constexpr const char* incomplete_package = "Paquet de mise à jour incomplet : dossier bin absent";
inline constexpr const char* install_root_unknown = "Dossier d'installation inconnu";
inline constexpr const char* install_root_missing = "Dossier d'installation introuvable : ";  // + path
// minisign.cpp appends the mapping error directly after the colon.
inline constexpr const char* cannot_read_package = "Impossible de lire le paquet de mise à jour : ";  // + error
inline constexpr const char* cannot_prepare = "Impossible de préparer la mise à jour : ";  // + error
inline constexpr const char* cannot_replace = "Impossible de remplacer les fichiers du programme : ";  // + error
inline constexpr const char* already_running = "Mise à jour déjà en cours";
// Both check and install append the refused URL here.
inline constexpr const char* insecure_address = "Adresse de mise à jour refusée, https requis : ";  // + address
inline constexpr const char* release_not_named = "La signature de la mise à jour ne nomme pas sa version";
inline constexpr const char* release_mismatch =
    "Version signée différente de la version annoncée : ";  // + signed + " ≠ " + announced
inline constexpr const char* other_platform = "Mise à jour signée pour une autre plateforme : ";  // + platform
inline constexpr const char* not_newer =
    "Mise à jour refusée, version pas plus récente que celle en service : ";  // + offered + " ≤ " + running

}  // namespace quorix::updater::messages
