import type { CardStatus, Manifest } from './types';

export type ActionKind = 'play' | 'install' | 'update' | 'busy' | 'sync' | 'disabled';

/**
 * The one main action of a card. Its label is the translation of `labelKey`
 * followed by `suffix` (either may be absent); `reasonKey` explains a
 * disabled action.
 */
export interface CardAction {
  kind: ActionKind;
  labelKey?: string;
  suffix?: string;
  reasonKey?: string;
}

const OFFLINE: CardAction = { kind: 'disabled', labelKey: 'library.offline', reasonKey: 'library.unavailable' };
const INVALID: CardAction = { kind: 'disabled', labelKey: 'library.invalid_id', reasonKey: 'library.invalid_id_reason' };
const ELLIPSIS = '…';

/** A game being started: busy, so that a second press cannot start a second copy. */
export const LAUNCHING: CardAction = { kind: 'busy', labelKey: 'library.launching' };

/** A game the launcher started that still runs: Play again would start a second copy. */
export const RUNNING: CardAction = { kind: 'busy', labelKey: 'library.running' };

export function isClickable(action: CardAction): boolean {
  return action.kind === 'play' || action.kind === 'install' || action.kind === 'update';
}

export function isBusy(status: CardStatus | undefined): boolean {
  return (
    status?.kind === 'checking' ||
    status?.kind === 'queued' ||
    status?.kind === 'downloading' ||
    status?.kind === 'installing' ||
    status?.kind === 'uninstalling'
  );
}

function installAction(manifest: Manifest | null, offline: boolean): CardAction {
  if (offline) return OFFLINE;
  if (manifest) return { kind: 'install', labelKey: 'library.install' };
  return { kind: 'disabled', labelKey: 'library.unavailable' };
}

export function cardAction(status: CardStatus | undefined, manifest: Manifest | null, offline: boolean): CardAction {
  switch (status?.kind) {
    case 'invalid':
      return INVALID;
    case 'installing':
      return { kind: 'busy', labelKey: 'library.installing' };
    case 'queued':
      return { kind: 'busy', labelKey: 'library_queue.waiting' };
    case 'downloading':
      return { kind: 'busy', labelKey: 'library.downloading', suffix: ` ${status.progress ?? 0}%` };
    case 'uninstalling':
      return { kind: 'busy', labelKey: 'library.uninstall' };
    case 'checking':
      return { kind: 'busy', suffix: ELLIPSIS };
    case 'needs_sync':
      return { kind: 'sync', labelKey: 'library.sync_required' };
    case 'update_available':
      return offline ? OFFLINE : { kind: 'update', labelKey: 'library.update' };
    case 'installed':
      if (status.launchExe) return { kind: 'play', labelKey: 'library.play' };
      break;
    case 'error':
      // A failed update left the installed version in place: it still plays.
      return status.launchExe ? { kind: 'play', labelKey: 'library.play' } : installAction(manifest, offline);
    case 'not_installed':
      return installAction(manifest, offline);
  }
  return { kind: 'disabled', suffix: ELLIPSIS };
}

/** "v1.2.0", or "v1.2.0 → v1.10.0" when the server offers another version. */
export function versionBadge(status: CardStatus | undefined, manifest: Manifest | null, catalogueVersion: string): string {
  const local = status?.localVersion;
  if (local !== undefined) {
    if (status?.kind === 'update_available' && manifest) return `v${local} → v${manifest.version}`;
    return `v${local}`;
  }
  return `v${manifest ? manifest.version : catalogueVersion}`;
}

/** Cards with a game folder offer to remove it. */
export function canUninstall(status: CardStatus | undefined): boolean {
  return status?.kind === 'installed' || status?.kind === 'update_available' || status?.kind === 'needs_sync';
}
