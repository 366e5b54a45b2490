import { INVALID_GAME_ID, INVALID_LAUNCH_EXE, isValidGameId, isValidLaunchExe } from './gameId';

/**
 * Where the back end keeps a game: the games folder under %LOCALAPPDATA%, one
 * folder per game id; the back end expands the variable.
 *
 * The separator is "/": Windows takes it wherever it takes "\", while the
 * Linux back end reads "\" as part of a file name.
 */
const GAMES_FOLDER = '%LOCALAPPDATA%/Quorix/Games';

export function gameFolderPath(gameId: string): string {
  if (!isValidGameId(gameId)) throw new Error(`${INVALID_GAME_ID} : ${gameId}`);
  return `${GAMES_FOLDER}/${gameId}`;
}

export function executablePath(gameId: string, launchExe: string): string {
  const folder = gameFolderPath(gameId);
  if (!isValidLaunchExe(launchExe)) throw new Error(`${INVALID_LAUNCH_EXE} : ${launchExe}`);
  return `${folder}/${launchExe}`;
}
