import { invoke, invokeTolerant } from '../bridge';
import { cmd } from '../commands';
import { executablePath, gameFolderPath } from './paths';
import type { StatusCommands } from './status';
import type { Game, Manifest } from './types';

/** The back-end commands behind the Library page. */
export const libraryCommands = {
  checkFolderExists: (path) => invoke(cmd.check_folder_exists, { path }),
  readGameInfo: (gameId) => invoke(cmd.read_game_info, { gameId }),
  writeGameInfo: (record) => invoke(cmd.write_game_info, record),
} satisfies StatusCommands;

export const listInstalledGames = () => invoke(cmd.list_installed_games);

/** Downloads `manifest`'s archive into the game folder and records the game there. */
export function installGame(game: Game, manifest: Manifest) {
  return invoke(cmd.download_and_extract_zip, {
    id: game.id,
    url: manifest.download_url,
    filename: `${game.id}.zip`,
    extractPath: gameFolderPath(game.id),
    postInstallCmd: null,
    postInstallArgs: [],
    gameName: game.name,
    gameVersion: manifest.version,
    gameLaunchExe: manifest.launch_exe,
    gameCoverUrl: game.cover_url,
    ...(manifest.sha256 ? { sha256: manifest.sha256 } : {}),
  });
}

export const launchGame = async (gameId: string, launchExe: string) =>
  invoke(cmd.launch_software, { exePath: executablePath(gameId, launchExe) });

/** Stops the game's running download or install; its own command then answers "cancelled". */
export const cancelInstall = (gameId: string) => invoke(cmd.cancel_install, { id: gameId });

export const removeGame = (gameId: string) => invoke(cmd.remove_directory, { path: gameFolderPath(gameId) });

export const setAlwaysOnTop = (enabled: boolean) => invoke(cmd.set_always_on_top, { enabled });

/** The Muralix application sets up its default content after each install; a launcher without it does nothing. */
export const initMuralixDefaults = (gameId: string) => invokeTolerant(cmd.muralix_init_defaults, { gameId });

export const MURALIX_GAME_ID = 'muralix';
