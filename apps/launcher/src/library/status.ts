import { isValidGameId } from './gameId';
import { executablePath, gameFolderPath } from './paths';
import type { CardStatus, Game, GameInfo, InstallEvent, Manifest } from './types';

export const UNKNOWN_ERROR = 'Erreur inconnue';

/**
 * The back end's answers for an install that the operator stopped: cancelled while it ran, or
 * taken out of the queue before its turn. Neither is a failure: the card goes back to what
 * the game folder holds.
 */
export const CANCELLED_ERRORS: readonly string[] = ['cancelled', "Installation retirée de la file d'attente"];

/** The back-end commands a status computation needs. */
export interface StatusCommands {
  checkFolderExists(path: string): Promise<boolean>;
  readGameInfo(gameId: string): Promise<GameInfo | null>;
  writeGameInfo(record: { gameId: string; name: string; version: string; launchExe: string; coverUrl: string }): Promise<unknown>;
}

/**
 * Versions are labels, not numbers: any difference from the server's version
 * is an update, whether it looks newer or older.
 */
export function isUpdate(localVersion: string | undefined, manifest: Manifest | null): boolean {
  return manifest !== null && localVersion !== undefined && localVersion !== manifest.version;
}

/**
 * State of one game on this machine. With a manifest, a `game.json` that is
 * missing or lacks the name or cover is rewritten from the catalogue entry
 * (`game`, when the game is shown) once the executable is found, so that the
 * game still shows properly offline. An id that is not one plain path component is invalid and reaches no command.
 */
export async function computeStatus(
  gameId: string,
  manifest: Manifest | null,
  game: Game | undefined,
  commands: StatusCommands,
): Promise<CardStatus> {
  if (!isValidGameId(gameId)) return { kind: 'invalid' };
  let info: GameInfo | null;
  try {
    if (!(await commands.checkFolderExists(gameFolderPath(gameId)))) return { kind: 'not_installed' };
    info = await commands.readGameInfo(gameId);
  } catch {
    return { kind: 'not_installed' };
  }
  const launchExe = manifest ? manifest.launch_exe : (info?.launch_exe ?? '');
  const localVersion = info?.version;

  if (manifest && (!info || info.name === '' || info.cover_url === '')) {
    // A folder without its executable (an install that failed half-way) is not a game: no
    // record is written for it, and without one it stays installable.
    const exePresent = await commands.checkFolderExists(executablePath(gameId, manifest.launch_exe)).catch(() => false);
    if (!exePresent && !info) return { kind: 'not_installed' };
    if (exePresent && game) {
      await commands
        .writeGameInfo({
          gameId,
          name: game.name,
          version: localVersion ?? manifest.version,
          launchExe: manifest.launch_exe,
          coverUrl: game.cover_url,
        })
        .catch(() => undefined);
    }
  }

  const known = localVersion === undefined ? {} : { localVersion };
  if (launchExe === '') return { kind: 'needs_sync', ...known };
  // A record whose program is gone cannot be played: online it installs again, offline it waits for the server.
  const playable = await commands.checkFolderExists(executablePath(gameId, launchExe)).catch(() => false);
  if (!playable) return manifest ? { kind: 'not_installed' } : { kind: 'needs_sync', ...known };
  return { kind: isUpdate(localVersion, manifest) ? 'update_available' : 'installed', ...known, launchExe };
}

/**
 * A failed install or update, over what the game folder holds now: an update is unpacked
 * beside the game and takes its place only once whole, so after a failure the installed
 * version is still there to play, and the card keeps it.
 */
export function failedOver(now: CardStatus, error: string): CardStatus {
  if ((now.kind !== 'installed' && now.kind !== 'update_available') || !now.launchExe) return { kind: 'error', error };
  const known = now.localVersion === undefined ? {} : { localVersion: now.localVersion };
  return { kind: 'error', error, ...known, launchExe: now.launchExe };
}

/** A progress event: the card downloads, keeping what it knew of the installed game. */
export function withProgress(status: CardStatus | undefined, percent: number): CardStatus {
  return { ...status, kind: 'downloading', progress: percent };
}

/**
 * What an install event makes of a card: a new status, `recompute` once the
 * game is in place, or null when the card stays as it is (progress events
 * already say that it downloads).
 */
export function afterInstallEvent({ status, message }: InstallEvent): CardStatus | 'recompute' | null {
  switch (status) {
    case 'downloading':
      // Its turn in the queue has come.
      return { kind: 'downloading', progress: 0 };
    case 'installing':
      return { kind: 'installing' };
    case 'error':
      return { kind: 'error', error: message ?? UNKNOWN_ERROR };
    case 'done':
      return 'recompute';
    default:
      return null;
  }
}
