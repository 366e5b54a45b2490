import { describe, expect, it } from 'vitest';
import type { SoftwareDetails } from '../commands';
import type { InstallEvent } from '../library/types';
import { CATALOGUE, HOT_FOLDER_ID, STEAMVR_ID } from './catalogue';
import { afterInstallEvent, afterProgress, appendLine, checkAll, dnpAfterEvent, entryStatus, openPath, type StatusCommands } from './status';
import type { CatalogueEntry, EntryStatus } from './types';

const hotFolder = CATALOGUE.find((e) => e.id === HOT_FOLDER_ID)!;
const steamvr = CATALOGUE.find((e) => e.id === STEAMVR_ID)!;
const driverEntry: CatalogueEntry = {
  id: 'qw410',
  name: 'QW410',
  description: '',
  versionCheck: { type: 'printer_driver', param: 'DNP QW410' },
  installer: { type: 'exe', filename: 'qw410.exe', args: [] },
  canUninstall: true,
};

const details = (over: Partial<SoftwareDetails> = {}): SoftwareDetails => ({
  version: '3.6.37',
  install_location: 'C:\\Program Files\\DNP\\HotFolderPrint',
  uninstall_string: 'MsiExec.exe /I{ABC}',
  quiet_uninstall_string: null,
  ...over,
});

interface Machine {
  registry?: Record<string, SoftwareDetails | null>;
  drivers?: string[];
  folders?: string[];
  dnp?: { installed_models: string[]; message: string } | null;
  failing?: keyof StatusCommands;
}

function machine({ registry = {}, drivers = [], folders = [], dnp = null, failing }: Machine): StatusCommands & { calls: string[] } {
  const calls: string[] = [];
  const run = async <T>(name: keyof StatusCommands, arg: unknown, value: T): Promise<T> => {
    calls.push(`${name}:${JSON.stringify(arg)}`);
    if (failing === name) throw 'refused';
    return value;
  };
  return {
    calls,
    softwareDetails: (p) => run('softwareDetails', p, registry[p] ?? null),
    batchSoftwareDetails: (ps) => run('batchSoftwareDetails', ps, Object.fromEntries(ps.filter((p) => p in registry).map((p) => [p, registry[p] ?? null]))),
    printerDriverInstalled: (d) => run('printerDriverInstalled', d, drivers.includes(d)),
    batchPrinterDrivers: (ds) => run('batchPrinterDrivers', ds, Object.fromEntries(ds.filter((d) => drivers.includes(d)).map((d) => [d, 'installé']))),
    folderExists: (f) => run('folderExists', f, folders.includes(f)),
    dnpDriverStatus: () => run('dnpDriverStatus', null, dnp),
  };
}

const entries = [...CATALOGUE, driverEntry];

describe('check all', () => {
  it.each<[string, Machine, Record<string, EntryStatus['kind']>]>([
    ['nothing installed', {}, { steamvr: 'not_installed', 'dnp-hot-folder': 'not_installed', qw410: 'not_installed' }],
    [
      'everything there, hot folder older than its target',
      { registry: { HotFolderPrint: details({ version: '3.6.30' }) }, drivers: ['DNP QW410'], folders: [steamvr.versionCheck.param] },
      { steamvr: 'installed', 'dnp-hot-folder': 'update_available', qw410: 'installed' },
    ],
    ['a registry row of null', { registry: { HotFolderPrint: null } }, { steamvr: 'not_installed', 'dnp-hot-folder': 'not_installed', qw410: 'not_installed' }],
    [
      'one failing read marks every entry not installed',
      { registry: { HotFolderPrint: details() }, folders: [steamvr.versionCheck.param], failing: 'batchPrinterDrivers' },
      { steamvr: 'not_installed', 'dnp-hot-folder': 'not_installed', qw410: 'not_installed' },
    ],
    [
      'a failing driver status read too',
      { registry: { HotFolderPrint: details() }, failing: 'dnpDriverStatus' },
      { steamvr: 'not_installed', 'dnp-hot-folder': 'not_installed', qw410: 'not_installed' },
    ],
  ])('%s', async (_, setup, kinds) => {
    const result = await checkAll(entries, machine(setup));
    expect(Object.fromEntries(Object.entries(result.statuses).map(([id, s]) => [id, s.kind]))).toEqual(kinds);
  });

  it('asks each kind of check once, with every pattern, driver and folder', async () => {
    const m = machine({});
    await checkAll(entries, m);
    expect(m.calls.sort()).toEqual(
      [
        'batchSoftwareDetails:["HotFolderPrint"]',
        'batchPrinterDrivers:["DNP QW410"]',
        `folderExists:${JSON.stringify(steamvr.versionCheck.param)}`,
        'dnpDriverStatus:null',
      ].sort(),
    );
  });

  it('skips the registry without registry entries, and reports a remembered driver install', async () => {
    const m = machine({ dnp: { installed_models: ['DNP QW410'], message: '4 drivers installes' } });
    const result = await checkAll([steamvr], m);
    expect(m.calls.some((c) => c.startsWith('batchSoftwareDetails'))).toBe(false);
    expect(result.dnp).toEqual({ kind: 'done', message: '4 drivers installes' });
  });
});

describe('one entry', () => {
  it.each<[string, CatalogueEntry, Machine, EntryStatus]>([
    [
      'the quiet uninstall string wins',
      hotFolder,
      { registry: { HotFolderPrint: details({ quiet_uninstall_string: 'MsiExec.exe /X{ABC} /qn' }) } },
      { kind: 'installed', version: '3.6.37', installLocation: 'C:\\Program Files\\DNP\\HotFolderPrint', uninstallString: 'MsiExec.exe /X{ABC} /qn' },
    ],
    [
      'the plain one otherwise, and no location when none is known',
      hotFolder,
      { registry: { HotFolderPrint: details({ version: '3.6.1', install_location: null }) } },
      { kind: 'update_available', version: '3.6.1', uninstallString: 'MsiExec.exe /I{ABC}', targetVersion: '3.6.37' },
    ],
    ['a driver that is there', driverEntry, { drivers: ['DNP QW410'] }, { kind: 'installed', version: 'installé' }],
    ['a folder that is there', steamvr, { folders: [steamvr.versionCheck.param] }, { kind: 'installed', version: 'installé' }],
    ['a failing read', steamvr, { folders: [steamvr.versionCheck.param], failing: 'folderExists' }, { kind: 'not_installed' }],
  ])('%s', async (_, entry, setup, expected) => {
    expect(await entryStatus(entry, machine(setup))).toEqual(expected);
  });
});

describe('open path', () => {
  const installed = (installLocation?: string): EntryStatus => ({ kind: 'installed', version: '3.6.37', installLocation });
  it.each<[string, CatalogueEntry, EntryStatus | undefined, string | null]>([
    ['an absolute program', steamvr, undefined, '%LOCALAPPDATA%/Quorix/SteamVR/bin/win64/vrstartup.exe'],
    ['a hint in a Windows location', hotFolder, installed('C:\\DNP\\Hot'), 'C:\\DNP\\Hot\\HotFolderPrint.exe'],
    ['a location ending with a backslash', hotFolder, installed('C:\\DNP\\Hot\\'), 'C:\\DNP\\Hot\\HotFolderPrint.exe'],
    ['a location written with slashes', hotFolder, installed('/opt/dnp'), '/opt/dnp/HotFolderPrint.exe'],
    ['no location known', hotFolder, installed(), null],
    ['not installed', hotFolder, { kind: 'not_installed' }, null],
  ])('%s', (_, entry, status, expected) => {
    expect(openPath(entry, status)).toBe(expected);
  });
});

describe('events', () => {
  const event = (status: InstallEvent['status'], message: string | null = null): InstallEvent => ({ id: 'x', status, message });
  it.each<[string, EntryStatus | undefined, InstallEvent, EntryStatus | 'recompute' | null]>([
    ['installing keeps the earlier message', { kind: 'downloading', progress: 40, message: 'Connexion à Steam…' }, event('installing'), { kind: 'installing', message: 'Connexion à Steam…' }],
    ['installing takes a new message', { kind: 'downloading', progress: 40 }, event('installing', 'Désinstallation en cours…'), { kind: 'installing', message: 'Désinstallation en cours…' }],
    ['done reads the status afresh', { kind: 'installing' }, event('done'), 'recompute'],
    ['cancelled too', { kind: 'downloading', progress: 12 }, event('cancelled', 'Installation annulée'), 'recompute'],
    ['an error with its text', { kind: 'installing' }, event('error', 'Code de sortie MSI : 1603'), { kind: 'error', error: 'Code de sortie MSI : 1603' }],
    ['an error without one', { kind: 'installing' }, event('error'), { kind: 'error', error: 'Erreur inconnue' }],
    ['downloading SteamCMD itself', { kind: 'downloading', progress: 0 }, event('downloading', 'Téléchargement de SteamCMD…'), { kind: 'downloading', progress: 0, message: 'Téléchargement de SteamCMD…' }],
  ])('%s', (_, previous, e, expected) => {
    expect(afterInstallEvent(previous, e)).toEqual(expected);
  });

  it.each<[string, EntryStatus | undefined, { percent: number; message?: string }, EntryStatus]>([
    ['a download moves', { kind: 'downloading', progress: 0 }, { percent: 37 }, { kind: 'downloading', progress: 37 }],
    ['an install with progress stays installing', { kind: 'installing', message: 'Téléchargement SteamVR…' }, { percent: 52 }, { kind: 'installing', progress: 52, message: 'Téléchargement SteamVR…' }],
    ['the event message wins', { kind: 'downloading', progress: 5, message: 'a' }, { percent: 9, message: 'b' }, { kind: 'downloading', progress: 9, message: 'b' }],
  ])('progress: %s', (_, previous, p, expected) => {
    expect(afterProgress(previous, { id: 'x', downloaded: 0, total: 0, ...p })).toEqual(expected);
  });

  it.each([
    [event('installing', 'Installation DS620A...'), { kind: 'installing', message: 'Installation DS620A...' }],
    [event('done'), { kind: 'done', message: 'Drivers DNP installes' }],
    [event('done', '4 drivers'), { kind: 'done', message: '4 drivers' }],
    [event('error'), { kind: 'error', message: 'Erreur installation drivers DNP' }],
  ])('printer drivers: %j', (e, expected) => {
    expect(dnpAfterEvent({ kind: 'idle' }, e)).toEqual(expected);
  });

  it('keeps the last 200 log lines', () => {
    let lines: string[] = [];
    for (let i = 0; i < 205; i++) lines = appendLine(lines, `line ${i}`);
    expect(lines).toHaveLength(200);
    expect([lines[0], lines.at(-1)]).toEqual(['line 5', 'line 204']);
  });
});
