/*
 * Holds the tracker mouse's user-facing error texts as string constants. Callers return them as
 * the error of a failed expected, some with a detail appended.
 */
#pragma once
// Texts of the tracker mouse's failures, word for word.

namespace quorix::mouse::messages {

// compute_plane also returns this when the matched monitor has a zero or negative size.
inline constexpr const char* no_monitor = "Aucun moniteur détecté";
// Returned by compute_plane when fewer than three points or fewer than three normals were
// recorded.
inline constexpr const char* three_points = "Il faut 3 points de calibration";
// Returned by compute_plane for any degenerate plane, including non-finite sizes and a zero axis.
inline constexpr const char* flat_plane = "Points de calibration alignés ou confondus";
inline constexpr const char* vrserver_gone =
    "SteamVR n'est plus actif (vrserver.exe introuvable). Reconnexion possible.";
inline constexpr const char* no_valid_pose = "Le tracker n'a pas de position valide";
inline constexpr const char* tracker_out_of_range = "trackerIndex hors limites";
inline constexpr const char* no_state = "Aucune calibration en cours";
inline constexpr const char* no_data = "Données de calibration manquantes";
inline constexpr const char* deleting = "Suppression : ";  // + error
// Returned by pointer commands while the state slot is still empty.
inline constexpr const char* not_loaded = "Calibration non chargée";
// Returned by set_mouse_control and toggle_mouse_control while no plane exists.
inline constexpr const char* calibrate_first = "Veuillez calibrer l'écran d'abord";
inline constexpr const char* unknown_preset = "Preset inconnu";
inline constexpr const char* unknown_click_input = "Entrée de clic inconnue : ";  // + name
// Returned by nudge_tip_offset when the new offset is not finite.
inline constexpr const char* bad_tip_offset = "Décalage de pointe invalide";
inline constexpr const char* unreadable_file = "calibration.json illisible : ";  // + reason
inline constexpr const char* unknown_layout = "ni version 2 ni ancien format";
inline constexpr const char* kept_unreadable =
    "calibration.json illisible, laissé tel quel : refaites la calibration ou supprimez-le";
inline constexpr const char* writing = "Écriture ";  // + path + " : " + error
inline constexpr const char* no_main_window = "fenêtre principale introuvable";
inline constexpr const char* bad_window_size = "Taille de fenêtre invalide";

}  // namespace quorix::mouse::messages
