#pragma once
// Texts of the printer-driver commands, shown to the operator word for word. Most are
// written without accents, as they always were.

namespace quorix::camera::messages {

inline constexpr const char* dnp_event_id = "dnp-printer-drivers";
inline constexpr const char* installed_value = "installé";
inline constexpr const char* uninstall_failed = "Impossible de désinstaller le driver '";  // + name + "'"

inline constexpr const char* no_package = ": aucun package compatible";          // model +
inline constexpr const char* download_failed = ": telechargement impossible (";  // model + … + error + ")"
inline constexpr const char* tar_not_started = "Erreur lacement tar : ";         // + system text
inline constexpr const char* extraction_failed = ": extraction impossible";      // model +
inline constexpr const char* inf_scan_failed = ": scan INF impossible (";        // model + … + error + ")"
inline constexpr const char* setup_scan_failed = ": scan setup impossible (";    // model + … + error + ")"
inline constexpr const char* nothing_to_install = ": aucun fichier INF ou setup x64 trouve";  // model +
inline constexpr const char* exe_failed = ": installateur EXE impossible (";          // model + … + error + ")"
inline constexpr const char* unsupported_format = ": format package non supporte (";  // model + … + name + ")"
inline constexpr const char* uac_not_started = "Elevation UAC impossible: ";          // + system text
inline constexpr const char* uac_refused = "Elevation UAC refusee ou impossible";
inline constexpr const char* pnputil_failed = "pnputil a echoue (";     // + n + failures_end + lines
inline constexpr const char* setup_failed = "setup driver a echoue (";  // + n + failures_end + lines
inline constexpr const char* failures_end = " erreur(s)) ";
inline constexpr const char* partly_installed = "Installes: ";       // + models + errors_after
inline constexpr const char* errors_after = ". Erreurs: ";           // + errors
inline constexpr const char* all_installed = "Drivers installes: ";  // + models
inline constexpr const char* none_installed = "Drivers DNP installes";

inline constexpr const char* downloading = "Telechargement driver ";  // + model + "..."
inline constexpr const char* extracting = "Extraction driver ";       // + model + "..."
inline constexpr const char* running_exe = "Installation driver ";    // + model + "..."
inline constexpr const char* ready_for_admin = "Driver ";             // + model + ready_end
inline constexpr const char* ready_end = " pret pour installation admin...";
inline constexpr const char* admin_for_inf = "Validation administrateur requise pour les drivers DNP...";
inline constexpr const char* admin_for_setup = "Validation administrateur requise pour les installateurs DNP...";

}  // namespace quorix::camera::messages
