import { describe, expect, it } from 'vitest';
import { canUninstall, cardAction, isClickable, versionBadge, type CardAction } from './card';
import type { CardStatus, Manifest } from './types';

const manifest: Manifest = { download_url: 'http://api.quorix.test/a.zip', version: '1.10.0', launch_exe: 'bin/start.sh' };
const installed: CardStatus = { kind: 'installed', localVersion: '1.10.0', launchExe: 'bin/start.sh' };
const update: CardStatus = { kind: 'update_available', localVersion: '1.2.0', launchExe: 'bin/start.sh' };
const offline: CardAction = { kind: 'disabled', labelKey: 'library.offline', reasonKey: 'library.unavailable' };

describe('cardAction', () => {
  const cases: [string, CardStatus | undefined, Manifest | null, boolean, CardAction][] = [
    ['checking', { kind: 'checking' }, manifest, false, { kind: 'busy', suffix: '…' }],
    ['waiting in the queue', { kind: 'queued' }, manifest, false, { kind: 'busy', labelKey: 'library_queue.waiting' }],
    ['downloading', { kind: 'downloading', progress: 42 }, manifest, false, { kind: 'busy', labelKey: 'library.downloading', suffix: ' 42%' }],
    ['installing', { kind: 'installing' }, manifest, true, { kind: 'busy', labelKey: 'library.installing' }],
    ['uninstalling', { kind: 'uninstalling' }, manifest, false, { kind: 'busy', labelKey: 'library.uninstall' }],
    ['needs sync', { kind: 'needs_sync' }, manifest, false, { kind: 'sync', labelKey: 'library.sync_required' }],
    ['update online', update, manifest, false, { kind: 'update', labelKey: 'library.update' }],
    ['update offline', update, null, true, offline],
    ['installed online', installed, manifest, false, { kind: 'play', labelKey: 'library.play' }],
    ['installed offline', installed, null, true, { kind: 'play', labelKey: 'library.play' }],
    ['installed without executable', { kind: 'installed' }, manifest, false, { kind: 'disabled', suffix: '…' }],
    ['not installed with a manifest', { kind: 'not_installed' }, manifest, false, { kind: 'install', labelKey: 'library.install' }],
    ['not installed without a manifest', { kind: 'not_installed' }, null, false, { kind: 'disabled', labelKey: 'library.unavailable' }],
    ['not installed offline', { kind: 'not_installed' }, manifest, true, offline],
    ['error with a manifest', { kind: 'error', error: 'Erreur HTTP 404 Not Found' }, manifest, false, { kind: 'install', labelKey: 'library.install' }],
    ['error offline', { kind: 'error', error: 'x' }, manifest, true, offline],
    ['failed update over an installed game', { kind: 'error', error: 'x', localVersion: '1.2.0', launchExe: 'bin/start.sh' }, manifest, false,
      { kind: 'play', labelKey: 'library.play' }],
    ['failed update over an installed game, offline', { kind: 'error', error: 'x', launchExe: 'bin/start.sh' }, null, true,
      { kind: 'play', labelKey: 'library.play' }],
    ['no status yet', undefined, manifest, false, { kind: 'disabled', suffix: '…' }],
    ['invalid id, even with a manifest', { kind: 'invalid' }, manifest, false,
      { kind: 'disabled', labelKey: 'library.invalid_id', reasonKey: 'library.invalid_id_reason' }],
  ];
  it.each(cases)('%s', (_name, status, m, isOffline, expected) => {
    expect(cardAction(status, m, isOffline)).toEqual(expected);
  });

  it('only play, install and update can be clicked', () => {
    const kinds = cases.map(([, s, m, o]) => cardAction(s, m, o)).filter(isClickable).map((a) => a.kind);
    expect(new Set(kinds)).toEqual(new Set(['play', 'install', 'update']));
  });
});

describe('versionBadge', () => {
  it.each([
    ['installed', installed, manifest, '9.9.9', 'v1.10.0'],
    ['update', update, manifest, '9.9.9', 'v1.2.0 → v1.10.0'],
    ['downloading an update', { ...update, kind: 'downloading', progress: 5 }, manifest, '9.9.9', 'v1.2.0'],
    ['not installed', { kind: 'not_installed' }, manifest, '9.9.9', 'v1.10.0'],
    ['no manifest', { kind: 'not_installed' }, null, '9.9.9', 'v9.9.9'],
    ['no status', undefined, null, '2.1.0', 'v2.1.0'],
  ] as [string, CardStatus | undefined, Manifest | null, string, string][])('%s', (_name, status, m, catalogue, expected) => {
    expect(versionBadge(status, m, catalogue)).toBe(expected);
  });
});

describe('canUninstall', () => {
  it.each([
    ['installed', true],
    ['update_available', true],
    ['needs_sync', true],
    ['not_installed', false],
    ['error', false],
    ['downloading', false],
    ['uninstalling', false],
  ] as const)('%s: %s', (kind, expected) => {
    expect(canUninstall({ kind })).toBe(expected);
  });
});
