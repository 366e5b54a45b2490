import { beforeAll, describe, expect, it } from 'vitest';
import { formatSize } from './format';
import type { CategoryKey, ContentItem } from './types';
import { allOrNone, deleteSelected, loadFilters, loadView, renameTarget, toggled } from './views';
import { startTexts } from '../testing/texts';

beforeAll(() => startTexts('fr'));

const item = (name: string, dir = '/lib'): ContentItem => ({ name, path: `${dir}/${name}`, size: 1, is_default: false });

/** Commands over a fixed library; every call is recorded, and the named ones fail. */
function fakeCommands(opts: { cameraPath?: string | null; failing?: string[]; failNames?: string[] } = {}) {
  const calls: string[] = [];
  const fail = (name: string) => opts.failing?.includes(name);
  const run = <T>(name: string, value: T) => {
    calls.push(name);
    return fail(name) ? Promise.reject(`${name} failed`) : Promise.resolve(value);
  };
  return {
    calls,
    listContent: (folder: CategoryKey, subfolder: string | null) =>
      run(`listContent:${folder}:${subfolder ?? ''}`, [item(`${folder}-${subfolder ?? 'root'}.png`)]),
    listPathContent: (path: string) => run(`listPathContent:${path}`, [item('shot.jpg', path)]),
    readCameraPath: () =>
      opts.cameraPath === undefined || opts.cameraPath === null
        ? run('readCameraPath', '').then(() => Promise.reject('GlobalSettings.json introuvable'))
        : run('readCameraPath', opts.cameraPath),
    hasDefaults: (folder: CategoryKey) => run(`hasDefaults:${folder}`, true),
    listStickerFilters: () => run('listStickerFilters', [{ name: 'animals', count: 2 }]),
    deleteFile: (folder: CategoryKey, filename: string, subfolder: string | null) => {
      calls.push(`deleteFile:${folder}:${filename}:${subfolder ?? ''}`);
      return opts.failNames?.includes(filename) ? Promise.reject('Cannot delete file: busy') : Promise.resolve(null);
    },
    deleteCameraPhoto: (folder: string, filename: string) => {
      calls.push(`deleteCameraPhoto:${folder}:${filename}`);
      return opts.failNames?.includes(filename) ? Promise.reject('File not found: ' + filename) : Promise.resolve(null);
    },
  };
}

describe('loading a view', () => {
  it.each<[string, Parameters<typeof fakeCommands>[0], CategoryKey, string | null, string[], boolean, string[]]>([
    ['a content category asks for its defaults', {}, 'backgrounds', null, ['backgrounds-root.png'], true, ['listContent:backgrounds:', 'hasDefaults:backgrounds']],
    ['a sticker filter lists that filter', {}, 'stickers', 'animals', ['stickers-animals.png'], true, ['listContent:stickers:animals', 'hasDefaults:stickers']],
    ['a filter means nothing outside stickers', {}, 'banners', 'animals', ['banners-root.png'], true, ['listContent:banners:', 'hasDefaults:banners']],
    ['photos come from the camera folder', { cameraPath: 'D:/cam' }, 'photo', null, ['shot.jpg'], false, ['readCameraPath', 'listPathContent:D:/cam']],
    ['without a camera folder, the library photos', {}, 'photo', null, ['photo-root.png'], false, ['readCameraPath', 'listContent:photo:']],
    ['an empty camera path falls back too', { cameraPath: '' }, 'photo', null, ['photo-root.png'], false, ['readCameraPath', 'listContent:photo:']],
    ['an output category has no defaults', {}, 'save', null, ['save-root.png'], false, ['listContent:save:']],
    ['a failed listing shows nothing', { failing: ['listContent:print:'] }, 'print', null, [], false, ['listContent:print:']],
    ['a failed defaults check hides the restore', { failing: ['hasDefaults:banners'] }, 'banners', null, ['banners-root.png'], false, ['listContent:banners:', 'hasDefaults:banners']],
  ])('%s', async (_, opts, category, filter, names, hasDefaults, calls) => {
    const commands = fakeCommands(opts);
    const view = await loadView(commands, category, filter);
    expect(view.items.map((i) => i.name)).toEqual(names);
    expect(view.hasDefaults).toBe(hasDefaults);
    expect(commands.calls).toEqual(calls);
  });
});

describe('the sticker filters', () => {
  it('count the stickers outside any filter, and survive a failure of either listing', async () => {
    expect(await loadFilters(fakeCommands())).toEqual({ filters: [{ name: 'animals', count: 2 }], rootCount: 1 });
    expect(await loadFilters(fakeCommands({ failing: ['listStickerFilters'] }))).toEqual({ filters: [], rootCount: 1 });
    expect(await loadFilters(fakeCommands({ failing: ['listContent:stickers:'] }))).toEqual({
      filters: [{ name: 'animals', count: 2 }],
      rootCount: 0,
    });
  });

  it.each<[string, string, string | null]>([
    ['animals', 'animals', null],
    ['animals', '  animals ', null],
    ['animals', '   ', null],
    ['animals', ' birds ', 'birds'],
  ])('renaming %s to "%s" calls with %s', (from, typed, expected) => {
    expect(renameTarget(from, typed)).toBe(expected);
  });
});

describe('deleting the selection', () => {
  it('goes through the selected items in listing order and counts the failures', async () => {
    const commands = fakeCommands({ failNames: ['b.png'] });
    const items = [item('a.png'), item('b.png'), item('c.png'), item('d.png')];
    const selection = new Set(['/lib/d.png', '/lib/b.png', '/lib/a.png']);
    expect(await deleteSelected(commands, items, selection, 'stickers', 'animals')).toEqual({
      deleted: 2,
      errors: 1,
      reason: 'Cannot delete file: busy',
    });
    expect(commands.calls).toEqual(['deleteFile:stickers:a.png:animals', 'deleteFile:stickers:b.png:animals', 'deleteFile:stickers:d.png:animals']);
  });

  it.each<[string, string | null, string[], string[]]>([
    ['camera photos go in the camera folder they were listed from', 'D:/cam', [], ['deleteCameraPhoto:D:/cam:shot.jpg']],
    ['library photos go in the library', null, [], ['deleteFile:photo:photo-root.png:']],
    ['a failure keeps its reason', 'D:/cam', ['shot.jpg'], ['deleteCameraPhoto:D:/cam:shot.jpg']],
  ])('%s', async (_, cameraFolder, failNames, calls) => {
    const commands = fakeCommands({ cameraPath: cameraFolder, failNames });
    const view = await loadView(commands, 'photo', null);
    expect(view.cameraFolder).toBe(cameraFolder);
    commands.calls.length = 0;
    const selection = new Set(view.items.map((i) => i.path));
    const result = await deleteSelected(commands, view.items, selection, 'photo', null, view.cameraFolder);
    expect(result).toEqual(
      failNames.length ? { deleted: 0, errors: 1, reason: 'File not found: shot.jpg' } : { deleted: 1, errors: 0 },
    );
    expect(commands.calls).toEqual(calls);
  });
});

describe('file sizes', () => {
  it.each<[number, string]>([
    [0, '0 o'],
    [1023, '1023 o'],
    [1024, '1 Ko'],
    [1535, '1 Ko'],
    [1536, '2 Ko'],
    [1024 * 1024 - 1, '1024 Ko'],
    [1024 * 1024, '1.0 Mo'],
    [5.25 * 1024 * 1024, '5.3 Mo'],
  ])('%d bytes print as %s', (bytes, text) => {
    expect(formatSize(bytes)).toBe(text);
  });
});

describe('the selection', () => {
  const items = [item('a.png'), item('b.png')];
  it.each<[string, string[], string[]]>([
    ['a tile joins an empty selection', [], ['/lib/a.png']],
    ['a selected tile leaves it', ['/lib/a.png', '/lib/b.png'], ['/lib/b.png']],
  ])('%s', (_, before, after) => {
    expect([...toggled(new Set(before), '/lib/a.png')].sort()).toEqual(after);
  });
  it.each<[string, string[], string[]]>([
    ['select all from none', [], ['/lib/a.png', '/lib/b.png']],
    ['select all from some', ['/lib/b.png'], ['/lib/a.png', '/lib/b.png']],
    ['deselect all once all are in', ['/lib/a.png', '/lib/b.png'], []],
  ])('%s', (_, before, after) => {
    expect([...allOrNone(new Set(before), items)].sort()).toEqual(after);
  });
  it('selects nothing in an empty view', () => {
    expect(allOrNone(new Set(), []).size).toBe(0);
  });
});
