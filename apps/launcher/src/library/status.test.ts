import { describe, expect, it } from 'vitest';
import { executablePath, gameFolderPath } from './paths';
import { afterInstallEvent, computeStatus, failedOver, isUpdate, type StatusCommands } from './status';
import type { CardStatus, Game, GameInfo, InstallEvent, Manifest } from './types';

const ID = 'orbit-painter';
const game: Game = {
  id: ID,
  name: 'Orbit Painter',
  current_version: '1.10.0',
  manifest_url: 'http://api.quorix.test/api/games/orbit-painter/manifest',
  cover_url: 'http://api.quorix.test/files/games/orbit-painter/cover.svg',
  is_published: true,
  created_at: '2025-01-01T00:00:00.000Z',
};
const manifest = (version: string, launch_exe = 'bin/start.sh'): Manifest => ({
  download_url: `http://api.quorix.test/files/${version}.zip`,
  version,
  launch_exe,
});
const info = (over: Partial<GameInfo> = {}): GameInfo => ({
  game_id: ID,
  name: 'Orbit Painter',
  version: '1.2.0',
  launch_exe: 'Orbit.exe',
  cover_url: game.cover_url,
  ...over,
});

interface Machine {
  folder?: boolean;
  info?: GameInfo | null;
  /** Whether the executable (the server's bin/start.sh, or the record's) is in the folder. */
  exe?: boolean;
  failing?: 'check' | 'read' | 'write';
}

/** The three commands over one game folder held in memory. */
function machine({ folder = true, info = null, exe = true, failing }: Machine) {
  const writes: unknown[] = [];
  const commands: StatusCommands = {
    async checkFolderExists(path) {
      if (failing === 'check') throw 'bridge down';
      const programs = ['bin/start.sh', info?.launch_exe].filter((x) => x).map((x) => executablePath(ID, x!));
      return folder && (path === gameFolderPath(ID) || (exe && programs.includes(path)));
    },
    async readGameInfo(gameId) {
      if (failing === 'read') throw 'bridge down';
      return gameId === ID ? info : null;
    },
    async writeGameInfo(record) {
      if (failing === 'write') throw 'disk full';
      writes.push(record);
      return null;
    },
  };
  return { commands, writes };
}

const repair = (version: string, name = game.name, coverUrl = game.cover_url) => ({
  gameId: ID,
  name,
  version,
  launchExe: 'bin/start.sh',
  coverUrl,
});

describe('computeStatus', () => {
  const cases: [string, Machine, Manifest | null, Game | undefined, CardStatus, unknown[]][] = [
    ['no game folder', { folder: false, info: info() }, manifest('1.10.0'), game, { kind: 'not_installed' }, []],
    ['same version as the server', { info: info({ version: '1.10.0' }) }, manifest('1.10.0'), game,
      { kind: 'installed', localVersion: '1.10.0', launchExe: 'bin/start.sh' }, []],
    ['1.2.0 against 1.10.0', { info: info() }, manifest('1.10.0'), game,
      { kind: 'update_available', localVersion: '1.2.0', launchExe: 'bin/start.sh' }, []],
    ['an older server version counts too', { info: info({ version: '3.0.0' }) }, manifest('1.10.0'), game,
      { kind: 'update_available', localVersion: '3.0.0', launchExe: 'bin/start.sh' }, []],
    ['offline: the recorded executable', { info: info() }, null, game,
      { kind: 'installed', localVersion: '1.2.0', launchExe: 'Orbit.exe' }, []],
    ['offline without game.json', { info: null }, null, game, { kind: 'needs_sync' }, []],
    ['offline, record without executable', { info: info({ launch_exe: '' }) }, null, game,
      { kind: 'needs_sync', localVersion: '1.2.0' }, []],
    ['online without game.json: repaired with the server version', { info: null }, manifest('1.10.0'), game,
      { kind: 'installed', launchExe: 'bin/start.sh' }, [repair('1.10.0')]],
    ['record without name: repaired, keeping its version', { info: info({ name: '' }) }, manifest('1.10.0'), game,
      { kind: 'update_available', localVersion: '1.2.0', launchExe: 'bin/start.sh' }, [repair('1.2.0')]],
    ['record without cover: repaired', { info: info({ version: '1.10.0', cover_url: '' }) }, manifest('1.10.0'), game,
      { kind: 'installed', localVersion: '1.10.0', launchExe: 'bin/start.sh' }, [repair('1.10.0')]],
    ['game not shown: no repair', { info: null }, manifest('1.10.0'), undefined,
      { kind: 'installed', launchExe: 'bin/start.sh' }, []],
    ['online, a folder left by a failed install: installable, nothing written', { info: null, exe: false }, manifest('1.10.0'), game,
      { kind: 'not_installed' }, []],
    ['record without name, executable missing: not rewritten, and installable again', { info: info({ name: '' }), exe: false }, manifest('1.10.0'), game,
      { kind: 'not_installed' }, []],
    ['online, a whole record whose executable is gone: installable again', { info: info(), exe: false }, manifest('1.2.0'), game,
      { kind: 'not_installed' }, []],
    ['offline, a record whose executable is gone: not playable until the server is back', { info: info(), exe: false }, null, game,
      { kind: 'needs_sync', localVersion: '1.2.0' }, []],
    ['folder check fails', { info: info(), failing: 'check' }, manifest('1.10.0'), game, { kind: 'not_installed' }, []],
    ['record read fails', { info: info(), failing: 'read' }, manifest('1.10.0'), game, { kind: 'not_installed' }, []],
    ['a failed repair changes nothing', { info: null, failing: 'write' }, manifest('1.10.0'), game,
      { kind: 'installed', launchExe: 'bin/start.sh' }, []],
  ];

  it.each(cases)('%s', async (_name, setup, m, shown, expected, expectedWrites) => {
    const { commands, writes } = machine(setup);
    expect(await computeStatus(ID, m, shown, commands)).toEqual(expected);
    expect(writes).toEqual(expectedWrites);
  });
});

describe('isUpdate', () => {
  it.each([
    [undefined, manifest('1.0.0'), false],
    ['1.0.0', null, false],
    ['1.0.0', manifest('1.0.0'), false],
    ['1.2.0', manifest('1.10.0'), true],
    ['2.0.0', manifest('1.0.0'), true],
    ['1.0', manifest('1.0.0'), true],
  ] as const)('%s against %o: %s', (local, m, expected) => {
    expect(isUpdate(local, m)).toBe(expected);
  });
});

describe('failedOver', () => {
  const error = "Échec de l'extraction (code 1)";
  it.each([
    ['an update that left the installed version', { kind: 'update_available', localVersion: '1.1.0', launchExe: 'bin/start.sh' },
      { kind: 'error', error, localVersion: '1.1.0', launchExe: 'bin/start.sh' }],
    ['a reinstall of the same version', { kind: 'installed', localVersion: '1.1.0', launchExe: 'bin/start.sh' },
      { kind: 'error', error, localVersion: '1.1.0', launchExe: 'bin/start.sh' }],
    ['an installed game without its version', { kind: 'installed', launchExe: 'bin/start.sh' }, { kind: 'error', error, launchExe: 'bin/start.sh' }],
    ['a first install', { kind: 'not_installed' }, { kind: 'error', error }],
    ['a folder without its record', { kind: 'needs_sync', localVersion: '1.0.0' }, { kind: 'error', error }],
    ['an installed game without executable', { kind: 'installed', localVersion: '1.0.0' }, { kind: 'error', error }],
  ] as [string, CardStatus, CardStatus][])('%s', (_case, now, expected) => {
    expect(failedOver(now, error)).toEqual(expected);
  });
});

describe('afterInstallEvent', () => {
  it.each([
    ['installing', 'Extraction en cours…', { kind: 'installing' }],
    ['error', 'Erreur HTTP 404 Not Found pour http://x/a.zip', { kind: 'error', error: 'Erreur HTTP 404 Not Found pour http://x/a.zip' }],
    ['error', null, { kind: 'error', error: 'Erreur inconnue' }],
    ['done', null, 'recompute'],
    ['downloading', null, { kind: 'downloading', progress: 0 }],
    ['cancelled', null, null],
  ] as [InstallEvent['status'], string | null, ReturnType<typeof afterInstallEvent>][])('%s (%s)', (status, message, expected) => {
    expect(afterInstallEvent({ id: ID, status, message })).toEqual(expected);
  });
});
