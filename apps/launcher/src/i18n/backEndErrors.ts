import i18n from 'i18next';

/**
 * The back end's fixed failure texts that the pages show in their own language, each with the
 * key of its text under `backend_errors`. The back end writes them word for word in one
 * language; a text that ends with ": " is followed by a detail (a path, a name, the system's
 * reason), which the translation keeps as `{{detail}}`.
 */
const KNOWN: readonly (readonly [text: string, key: string])[] = [
  ['Invalid folder: ', 'invalid_folder'],
  ['Invalid subfolder', 'invalid_subfolder'],
  ['Invalid subfolder name', 'invalid_subfolder_name'],
  ['Invalid filename', 'invalid_filename'],
  ['Path traversal detected', 'path_traversal'],
  ['Cannot read directory: ', 'cannot_read_directory'],
  ['Cannot create subfolder: ', 'cannot_create_subfolder'],
  ['Directory not found: ', 'directory_not_found'],
  ['Filter not found: ', 'filter_not_found'],
  ['Cannot delete filter: ', 'cannot_delete_filter'],
  ['A filter with this name already exists', 'filter_exists'],
  ['Cannot rename filter: ', 'cannot_rename_filter'],
  ['Not a file: ', 'not_a_file'],
  ['Not an image: ', 'not_an_image'],
  ['Invalid file name: ', 'invalid_file_name'],
  ['File not found: ', 'file_not_found'],
  ['Cannot delete file: ', 'cannot_delete_file'],
  ['No defaults backup found', 'no_defaults_backup'],
  ['Not an image file', 'not_an_image_file'],
  ['Drive not found: ', 'drive_not_found'],
  ['Cannot create export folder: ', 'cannot_create_export_folder'],
  ['Invalid name: ', 'invalid_name'],
  ['Aucun moniteur détecté', 'no_monitor'],
  ["Veuillez calibrer l'écran d'abord", 'calibrate_first'],
  ['Calibration non chargée', 'calibration_not_loaded'],
  ["Le tracker n'a pas de position valide", 'no_valid_pose'],
  ["SteamVR n'est plus actif (vrserver.exe introuvable). Reconnexion possible.", 'vrserver_gone'],
];

/**
 * libcurl's words for a server it could not reach (connection refused, no route, unknown
 * host, time-out before an answer): the operator is told the server is out of reach instead.
 */
const UNREACHABLE = /\b(Failed to connect to|Could not resolve host|Couldn't connect to server|Connection timed out after|Resolving timed out)\b/;

/** A back-end failure text in the page's language when it is a known one; otherwise as it came. */
export function backEndErrorText(text: string): string {
  if (UNREACHABLE.test(text)) return i18n.t('backend_errors.unreachable', { defaultValue: text, detail: text });
  for (const [known, key] of KNOWN) {
    const withDetail = known.endsWith(': ');
    if (withDetail ? text.startsWith(known) : text === known) {
      return i18n.t(`backend_errors.${key}`, { defaultValue: text, detail: text.slice(known.length) });
    }
  }
  return text;
}
