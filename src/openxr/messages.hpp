/*
 * Fixed diagnostic texts of the openxr sidecar and of its manager. Each is followed by details,
 * and the prefix constants lead every line.
 */
#pragma once
// Diagnostic texts of the sidecar and of its manager, word for word.

namespace quorix::openxr::messages {

// Sidecar (each line prefixed "[openxr-sidecar] ").
inline constexpr const char* sidecar_prefix = "[openxr-sidecar] ";
// load_loader returns this alone, with no appended text, when LOCALAPPDATA is unset, empty or not
// valid UTF-8.
inline constexpr const char* no_localappdata = "LOCALAPPDATA";
// Followed by the full path where the loader was looked for.
inline constexpr const char* loader_missing = "openxr_loader introuvable: ";
// Followed by the library's open error, or by the name of the function it lacks.
inline constexpr const char* load_loader = "load loader: ";
inline constexpr const char* extensions_missing = "extensions htcx/headless absentes";
inline constexpr const char* exts = "exts: ";
inline constexpr const char* create_instance = "create_instance: ";
inline constexpr const char* functions_missing = "fonctions absentes du runtime";
inline constexpr const char* system = "system: ";
inline constexpr const char* create_session = "create_session: ";
inline constexpr const char* create_action_set = "create_action_set: ";
inline constexpr const char* action = "action ";
inline constexpr const char* suggest_bindings = "suggest_bindings: ";
inline constexpr const char* attach = "attach: ";
inline constexpr const char* poll = "poll: ";
inline constexpr const char* begin_session = "begin_session: ";
inline constexpr const char* ready_start = "prêt, ";
inline constexpr const char* ready_roles = " rôles câblés (system=";
inline constexpr const char* ready_end = ")";

// Manager (each line prefixed "[openxr] ").
inline constexpr const char* manager_prefix = "[openxr] ";
// The manager writes this, then the error, then restart_in_3s.
inline constexpr const char* sidecar_error = "sidecar erreur: ";
inline constexpr const char* current_exe = "current_exe: ";
inline constexpr const char* spawn_sidecar = "spawn sidecar: ";
inline constexpr const char* restart_in_3s = " — relance dans 3s";
// spawned_start and spawned_end wrap the child's process id.
inline constexpr const char* spawned_start = "sidecar spawné (pid ";
inline constexpr const char* spawned_end = ")";
inline constexpr const char* ended = "sidecar terminé, relance dans 3s";

}  // namespace quorix::openxr::messages
