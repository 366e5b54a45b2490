#pragma once
// Texts of the Wi-Fi downloader's "error" events, word for word.

namespace quorix::camera::wifi::messages {

inline constexpr const char* get_failed = "GET ";           // + url + " : " + error
inline constexpr const char* status_failed = "HTTP ";       // + status + " " + reason + " pour " + url
inline constexpr const char* mkdir_failed = "mkdir ";       // + folder + " : " + error
inline constexpr const char* read_failed = "read body : ";  // + error
inline constexpr const char* write_failed = "write ";       // + path + " : " + error
// A content address that does not lead to the camera being polled.
inline constexpr const char* foreign_address = "Adresse hors de l'appareil refusée : ";  // + url
inline constexpr const char* too_large = "fichier de plus de 4 Gio";
// Every numbered name up to 999 is taken: the picture is not saved rather than replace one.
inline constexpr const char* no_free_name = "Aucun nom libre pour ";  // + name + " dans " + folder
// The status record's error when the downloader's thread cannot be started.
inline constexpr const char* no_thread = "Impossible d'initialiser le téléchargeur Wi-Fi : ";  // + system text

}  // namespace quorix::camera::wifi::messages
