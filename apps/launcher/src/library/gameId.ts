/** The back end's refusal of such an id, word for word, for a path the UI refuses to build. */
export const INVALID_GAME_ID = 'Identifiant de jeu invalide';

/**
 * A game id names one folder of the games folder, so it must be one plain path
 * component: the back end's rule, applied before any id from the server reaches a
 * path, so that a hostile catalogue entry cannot point an uninstall or a launch
 * at another folder.
 */
export function isValidGameId(id: unknown): id is string {
  return typeof id === 'string' && id !== '' && id !== '.' && id !== '..' && !/[/\\:\0]/.test(id);
}
