/*
 * French status and error texts of SteamCMD installs, kept as constants that the setup, run and
 * finish steps send as install events or return as errors. Several are prefixes: the caller
 * appends a value, as the trailing comments show, so the wording and spacing here appear in the
 * final text.
 */
#pragma once
// Texts of SteamCMD installs, shown to the operator word for word.

namespace quorix::software::messages {

inline constexpr const char* invalid_app_id = "Identifiant d'application Steam invalide : ";  // + appId
inline constexpr const char* invalid_install_dir = "Dossier d'installation invalide : ";      // + folder

inline constexpr const char* downloading_steamcmd = "Téléchargement de SteamCMD…";
inline constexpr const char* steamcmd_unpack_failed = "Échec de l'extraction de SteamCMD";
inline constexpr const char* steamcmd_missing = "steamcmd.exe introuvable après extraction";
inline constexpr const char* initialising_steamcmd = "Initialisation de SteamCMD…";
inline constexpr const char* loading_metadata = "Chargement des métadonnées Steam…";

inline constexpr const char* starting_steamcmd = "Démarrage de SteamCMD…";
// The three system-text messages differ by stage: opening the terminal, starting steamcmd.exe, or
// getting its reader.
inline constexpr const char* no_terminal = "Impossible d'ouvrir un PTY : ";                  // + system text
inline constexpr const char* steamcmd_not_started = "Impossible de lancer steamcmd.exe : ";  // + system text
inline constexpr const char* terminal_unreadable = "Lecture du PTY impossible : ";           // + system text
inline constexpr const char* connecting = "Connexion à Steam…";
inline constexpr const char* steamcmd_stuck = "SteamCMD ne se termine pas";

// failure_text builds "SteamCMD a échoué (code 8) — a | b / log: c", with recent console lines
// joined by line_separator and stderr lines after log_separator; with no details it ends in ")"
// alone.
inline constexpr const char* steamcmd_failed = "SteamCMD a échoué (code ";  // + code + ")" [+ " — " + details]
inline constexpr const char* failure_details = ") — ";
inline constexpr const char* line_separator = " | ";
inline constexpr const char* log_separator = " / log: ";

// Followed by the command name and "…".
inline constexpr const char* post_install = "Post-install : ";                          // + command + "…"
inline constexpr const char* downloading_redistributable_start = "Téléchargement de ";  // + file name
inline constexpr const char* downloading_redistributable_end = " (redistribuable)…";
inline constexpr const char* unpacking_redistributable = "Extraction du redistribuable…";
inline constexpr const char* configuring_openvr = "Configuration d'OpenVR…";
inline constexpr const char* installing_vcredist = "Installation de Visual C++ 2013 Redistributable…";
inline constexpr const char* finished = "Termine";

}  // namespace quorix::software::messages
