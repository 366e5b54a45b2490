/** A game of the organization's catalogue (GET /api/games), or one rebuilt from a local record. */
export interface Game {
  id: string;
  name: string;
  current_version: string;
  manifest_url: string;
  cover_url: string;
  is_published: boolean;
  created_at: string;
}

/** What the server says to download for one version of a game. */
export interface Manifest {
  download_url: string;
  version: string;
  launch_exe: string;
  /** The archive's SHA-256, checked by the launcher before it unpacks anything. */
  sha256?: string;
  /** What changed in this version, plain text; absent when the server has none. */
  release_notes?: string;
}

export interface GameVersions {
  versions: string[];
  current: string;
  /** Release notes (plain text) of the versions that have some. */
  notes?: Record<string, string>;
}

/** `game.json` of an installed game, as `read_game_info` and `list_installed_games` answer it. */
export interface GameInfo {
  game_id: string;
  name: string;
  version: string;
  launch_exe: string;
  cover_url: string;
}

export type StatusKind =
  | 'checking'
  | 'invalid'
  | 'not_installed'
  | 'installed'
  | 'update_available'
  | 'needs_sync'
  /** Asked for, and waiting in the download queue for its turn. */
  | 'queued'
  | 'downloading'
  | 'installing'
  | 'uninstalling'
  | 'error';

/**
 * State of one card. A download keeps the fields of the state it started from
 * (an update keeps showing the installed version), hence one record with
 * optional fields rather than a strict union.
 */
export interface CardStatus {
  kind: StatusKind;
  localVersion?: string;
  launchExe?: string;
  progress?: number;
  error?: string;
}

export interface DownloadProgressEvent {
  id: string;
  downloaded: number;
  total: number;
  percent: number;
  message?: string;
}

export interface InstallEvent {
  id: string;
  status: 'downloading' | 'installing' | 'done' | 'error' | 'cancelled';
  message: string | null;
}

/** A local record shown as a card while the server cannot be reached. */
export function gameFromInfo(info: GameInfo, now: string = new Date().toISOString()): Game {
  return {
    id: info.game_id,
    name: info.name,
    current_version: info.version,
    cover_url: info.cover_url,
    manifest_url: '',
    is_published: true,
    created_at: now,
  };
}
