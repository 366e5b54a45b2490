import { describe, expect, it } from 'vitest';
import type { CardStatus, Game } from './types';
import { DEFAULT_VIEW, visibleGames, type LibraryView } from './view';

const game = (id: string, name: string): Game => ({
  id,
  name,
  current_version: '1.0.0',
  manifest_url: '',
  cover_url: '',
  is_published: true,
  created_at: '2026-01-01T00:00:00Z',
});

const games = [
  game('zombie', 'Zombie Arena'),
  game('ecran', 'Écran Géant'),
  game('neon', 'Neon Rally'),
  game('castle', 'Castle Escape VR'),
  game('neon-2', 'Neon Rally 2'),
  game('neon-10', 'Neon Rally 10'),
];
const statuses: Record<string, CardStatus> = {
  zombie: { kind: 'installed', launchExe: 'z.exe' },
  ecran: { kind: 'update_available', localVersion: '1.0.0', launchExe: 'e.exe' },
  neon: { kind: 'not_installed' },
  castle: { kind: 'needs_sync' },
  'neon-2': { kind: 'error', error: 'x' },
};

describe('visibleGames', () => {
  it.each<[string, Partial<LibraryView>, string[]]>([
    ['everything in the catalogue order', {}, ['zombie', 'ecran', 'neon', 'castle', 'neon-2', 'neon-10']],
    ['by name, numbers in their order', { sort: 'name' }, ['castle', 'ecran', 'neon', 'neon-2', 'neon-10', 'zombie']],
    ['a search without accents or case', { search: 'ECRAN' }, ['ecran']],
    ['every word of the search', { search: 'neon 1' }, ['neon-10']],
    ['a search that finds nothing', { search: 'tetris' }, []],
    ['spaces only', { search: '   ', sort: 'name' }, ['castle', 'ecran', 'neon', 'neon-2', 'neon-10', 'zombie']],
    ['installed, folders without a record included', { filter: 'installed', sort: 'name' }, ['castle', 'ecran', 'zombie']],
    ['updatable', { filter: 'updatable' }, ['ecran']],
    ['updates first, then installed, then the rest', { sort: 'status' }, ['ecran', 'castle', 'zombie', 'neon', 'neon-2', 'neon-10']],
    ['a filter, a search and an order together', { filter: 'installed', search: 'a', sort: 'status' }, ['ecran', 'castle', 'zombie']],
  ])('%s', (_name, view, ids) => {
    expect(visibleGames(games, statuses, { ...DEFAULT_VIEW, ...view }).map((g) => g.id)).toEqual(ids);
  });

  it.each(['catalogue', 'name', 'status'] as const)('leaves the list it is given as it was (%s)', (sort) => {
    const before = games.map((g) => g.id);
    visibleGames(games, statuses, { ...DEFAULT_VIEW, sort }).reverse();
    expect(games.map((g) => g.id)).toEqual(before);
  });
});
