#pragma once
// Texts of Canon's activation tool and pages, shown to the operator word for word.

namespace quorix::camera::messages {

inline constexpr const char* tool_not_found = "CCAPI Activation Tool introuvable. Téléchargez-le depuis le site Canon.";
inline constexpr const char* file_not_found = "Fichier introuvable : ";             // + path
inline constexpr const char* tool_not_started = "Impossible de lancer l'outil : ";  // + system text
inline constexpr const char* url_scheme_refused = "Schéma d'URL non autorisé";
inline constexpr const char* canon_only = "Seules les URL ";  // + Canon's global domain
inline constexpr const char* canon_only_end = " sont autorisées ici";
inline constexpr const char* url_not_opened = "Impossible d'ouvrir l'URL : ";   // + system text
inline constexpr const char* unknown_document = "Document inconnu : ";          // + which
inline constexpr const char* resource_dir = "resource_dir: ";                   // + system text
inline constexpr const char* pdf_not_opened = "Impossible d'ouvrir le PDF : ";  // + system text

}  // namespace quorix::camera::messages
