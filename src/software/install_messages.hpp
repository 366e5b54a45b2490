#pragma once
// Texts of the install pipelines, shown to the operator word for word. The MSI pipeline's
// texts are written without accents, as they always were.

namespace quorix::software::messages {

inline constexpr const char* invalid_name = "Nom de fichier invalide : ";  // + name
inline constexpr const char* empty_download = "Fichier téléchargé vide";
inline constexpr const char* exit_code = "Code de sortie : ";                          // + code
inline constexpr const char* unexpected_range = "Réponse partielle inattendue pour ";  // + url
inline constexpr const char* already_downloading = "Téléchargement déjà en cours : ";  // + file name

inline constexpr const char* nothing_to_cancel = "Aucune installation en cours pour ";  // + id
inline constexpr const char* already_installing = "Installation déjà en cours pour ";   // + id
inline constexpr const char* cancelled = "cancelled";
inline constexpr const char* install_cancelled = "Installation annulée";

inline constexpr const char* unpacking_msi = "Extraction en cours...";
inline constexpr const char* installing_msi = "Installation en cours...";
inline constexpr const char* msi_not_a_zip = "Le fichier telecharge n'est pas un ZIP valide";
inline constexpr const char* msi_tar_not_started = "Erreur extraction ZIP : ";     // + system text
inline constexpr const char* msi_tar_failed = "Echec de l'extraction ZIP (code ";  // + code + ")"
inline constexpr const char* msi_missing = "MSI introuvable dans le ZIP : ";       // + path in the archive
inline constexpr const char* msi_exit_code = "Code de sortie MSI : ";              // + code
inline constexpr const char* msi_timeout = "timeout apres ";                       // + seconds + "s"

inline constexpr const char* unpacking = "Extraction en cours…";
inline constexpr const char* not_a_zip =
    "Le fichier téléchargé n'est pas un ZIP valide. Début du fichier : ";  // + preview
inline constexpr const char* tar_not_started = "Erreur lacement tar : ";   // + system text
inline constexpr const char* tar_failed = "Échec de l'extraction (code ";  // + code + ")"

// Checks made before and after unpacking, in both ZIP pipelines.
inline constexpr const char* unreadable_zip = "Archive ZIP illisible : répertoire central absent ou incohérent";
inline constexpr const char* no_room = "Espace disque insuffisant pour extraire l'archive : ";  // + bytes needed
inline constexpr const char* no_room_free = " octets nécessaires, ";                            // + bytes free
inline constexpr const char* no_room_end = " disponibles";
inline constexpr const char* no_room_download = "Espace disque insuffisant pour télécharger : ";  // + bytes needed
inline constexpr const char* unpacked_too_much =
    "Archive ZIP refusée : elle se décompresse en plus que les ";  // + bytes declared
inline constexpr const char* unpacked_too_much_end = " octets déclarés par son répertoire central ; extraction arrêtée";
inline constexpr const char* links_unchecked = "Liens de l'archive non vérifiés : ";  // + system text

// The archive's SHA-256, when the game's manifest gives one.
inline constexpr const char* invalid_sha256 = "SHA-256 invalide (64 chiffres hexadécimaux attendus) : ";  // + value
inline constexpr const char* checksum_mismatch = "Somme de contrôle incorrecte pour ";                    // + file name
inline constexpr const char* checksum_expected = " : SHA-256 attendu ";                                   // + digest
inline constexpr const char* checksum_got = ", obtenu ";                                                  // + digest
inline constexpr const char* checksum_nothing_installed = " ; rien n'a été installé";

}  // namespace quorix::software::messages
