#pragma once
// What the camera watcher tells the operator, word for word. `<code>` parts are appended
// as edsdk::hex_code gives them.

namespace quorix::camera::messages {

inline constexpr const char* sdk_not_found = "EDSDK.dll introuvable (resource bundling + edsdk/ vérifiés)";
inline constexpr const char* cannot_load = "Impossible de charger ";  // + path + " : " + error
inline constexpr const char* missing_symbol = "Symbole ";             // + name + " manquant : " + error
inline constexpr const char* missing_symbol_end = " manquant : ";
inline constexpr const char* apartment_failed = "CoInitializeEx: HRESULT=0x";

inline constexpr const char* session_prefix = "Session : ";
inline constexpr const char* save_to_host_failed = "EdsSetPropertyData(SaveTo_Host): 0x";

inline constexpr const char* download_failed = "Téléchargement échoué : ";
inline constexpr const char* empty_file_name = "Nom de fichier vide";
inline constexpr const char* cannot_create_download_folder =
    "Impossible de créer le dossier ";  // + folder + " : " + error
inline constexpr const char* path_holds_nul = "Chemin contient un \\0";
// When every numbered name of a photo is taken, the photo is not written: nothing is
// ever replaced.
inline constexpr const char* no_free_name = "Aucun nom libre pour ";  // + name + " dans " + folder
inline constexpr const char* no_free_name_in = " dans ";
inline constexpr const char* photo_too_large = "Fichier trop volumineux : ";  // + size + " octets"
inline constexpr const char* photo_too_large_unit = " octets";
inline constexpr const char* cannot_place_photo = "Impossible d'enregistrer ";  // + path + " : " + error

inline constexpr const char* empty_save_folder = "Dossier de destination vide";
inline constexpr const char* cannot_create_folder = "Impossible de créer ";  // + folder + " : " + error

}  // namespace quorix::camera::messages
