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

/** The page's refusal of a launch executable that would leave its game folder. */
export const INVALID_LAUNCH_EXE = 'Exécutable de jeu invalide';

/**
 * A game's executable, as the server's manifest names it, is a path inside the game's
 * folder: relative, every component plain, and no "%" that the back end would expand into
 * another folder.
 */
export function isValidLaunchExe(exe: unknown): exe is string {
  if (typeof exe !== 'string' || exe === '' || /[:%\0]/.test(exe)) return false;
  return exe.split(/[/\\]/).every((part) => part !== '' && part !== '.' && part !== '..');
}
