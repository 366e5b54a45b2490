/*
 * Holds the fixed texts that the tracker subsystem returns, logs or emits as error events. Several
 * of them are prefixes or halves that are joined with a name, path, code or error text, as noted
 * beside them.
 */
#pragma once
// Texts of the tracker subsystem's failures and diagnostics, word for word.

namespace quorix::vr::messages {

inline constexpr const char* runtime_missing = "openvr_api.dll introuvable. SteamVR est-il installé ?";
inline constexpr const char* cannot_load = "Impossible de charger openvr_api.dll: ";  // + loader error
inline constexpr const char* init_missing = "VR_InitInternal2 introuvable: ";         // + error
// Joined around the code: code 5, for example, gives "OpenVR init failed (code 5). SteamVR est-il
// lancé ?".
inline constexpr const char* init_failed = "OpenVR init failed (code ";               // + N + init_failed_end
inline constexpr const char* init_failed_end = "). SteamVR est-il lancé ?";
inline constexpr const char* get_interface_missing = "VR_GetGenericInterface introuvable: ";  // + error
inline constexpr const char* no_system = "Impossible d'obtenir IVRSystem (code ";             // + N + ")"
inline constexpr const char* not_initialised = "OpenVR non initialisé";
// Begins with a space because it follows the interface's name directly.
inline constexpr const char* unavailable = " indisponible (code ";  // interface name + this + N + ")"
inline constexpr const char* symbol_absent = "symbole absent du module";
inline constexpr const char* steamvr_quit = "SteamVR s'est fermé. Reconnexion possible.";
inline constexpr const char* commit_failed = "CommitWorkingCopy a échoué";
// The tracker loop reports this on each cycle while the runtime server is not running, and its
// error gate holds back the repeats.
inline constexpr const char* steamvr_not_started = "SteamVR n'est pas démarré";

inline constexpr const char* cannot_create = "Impossible de créer ";  // + folder + ": " + error
inline constexpr const char* vrmanifest_write = "Erreur écriture vrmanifest: ";
inline constexpr const char* manifest_write = "Erreur écriture manifest: ";
inline constexpr const char* binding_write = "Erreur écriture binding ";  // + file + ": " + error
// Completed with the runtime's code and a closing parenthesis, like no_system.
inline constexpr const char* set_manifest_failed = "SetActionManifestPath failed (code ";
inline constexpr const char* action_set_failed = "GetActionSetHandle failed (code ";
inline constexpr const char* action_failed = "GetActionHandle failed for action ";  // + name + " (code " + N + ")"

inline constexpr const char* settings_missing = "steamvr.vrsettings introuvable (SteamVR est-il installé ?)";
inline constexpr const char* reading = "Lecture ";  // + path + " : " + error
inline constexpr const char* malformed_settings = "steamvr.vrsettings malformé : ";
inline constexpr const char* settings_root = "steamvr.vrsettings: racine non objet";
inline constexpr const char* trackers_section = "trackers: section invalide";
inline constexpr const char* writing = "Écriture ";  // + path + " : " + error
inline constexpr const char* remove_key_failed = "RemoveKeyInSection failed (code ";
inline constexpr const char* set_string_failed = "SetString failed (code ";

// start_tracker_pairing returns this as a success value, not as an error, when pairing is already
// running.
inline constexpr const char* pairing_running = "en cours";
inline constexpr const char* mailbox_open = "mailbox_Open (code ";
inline constexpr const char* mailbox_send = "mailbox_SendMessage (code ";
// Chosen when discovery listed dongles but each already had a connected device.
inline constexpr const char* no_free_dongle =
    "Aucun récepteur libre : un dongle est déjà appairé à un appareil. Branchez un dongle supplémentaire.";
// Chosen when discovery listed no dongle, or when no discovery reply arrived in time.
inline constexpr const char* no_dongle =
    "Aucun récepteur (dongle) détecté. Branchez un dongle USB SteamVR et réessayez.";

}  // namespace quorix::vr::messages
