import type { CardStatus, Game } from './types';

export type LibraryFilter = 'all' | 'installed' | 'updatable';
/** `catalogue` keeps the server's order (or, offline, the installed games' order). */
export type LibrarySort = 'catalogue' | 'name' | 'status';

export interface LibraryView {
  search: string;
  filter: LibraryFilter;
  sort: LibrarySort;
}

export const DEFAULT_VIEW: LibraryView = { search: '', filter: 'all', sort: 'catalogue' };

/** Lower case without accents, so that "ecran" finds "Écran". */
function folded(text: string): string {
  return text.normalize('NFD').replace(/\p{M}/gu, '').toLocaleLowerCase('fr');
}

const isInstalled = (s: CardStatus | undefined) => s?.kind === 'installed' || s?.kind === 'update_available' || s?.kind === 'needs_sync';

/** Games with an update first, then installed games, then the rest. */
function statusRank(s: CardStatus | undefined): number {
  if (s?.kind === 'update_available') return 0;
  return isInstalled(s) ? 1 : 2;
}

const byName = new Intl.Collator('fr', { sensitivity: 'base', numeric: true });

/** The cards shown for a search, a filter and an order; ties of the status order keep the name order. */
export function visibleGames(games: readonly Game[], statuses: Readonly<Record<string, CardStatus>>, view: LibraryView): Game[] {
  const words = folded(view.search).split(/\s+/).filter(Boolean);
  const shown = games.filter((g) => {
    const status = statuses[g.id];
    if (view.filter === 'installed' && !isInstalled(status)) return false;
    if (view.filter === 'updatable' && status?.kind !== 'update_available') return false;
    const name = folded(g.name);
    return words.every((w) => name.includes(w));
  });
  if (view.sort === 'catalogue') return shown;
  return shown.sort((a, b) => {
    if (view.sort === 'status') {
      const rank = statusRank(statuses[a.id]) - statusRank(statuses[b.id]);
      if (rank !== 0) return rank;
    }
    return byName.compare(a.name, b.name) || a.id.localeCompare(b.id);
  });
}
