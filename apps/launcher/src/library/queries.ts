import { queryOptions } from '@tanstack/react-query';
import { api } from '../api/client';
import type { Game, GameVersions, Manifest } from './types';

/** The organization's catalogue; the keys of one game's answers start with it too. */
export const gamesQuery = queryOptions({ queryKey: ['games'], queryFn: () => api.get<Game[]>('/api/games') });

const gamePath = (gameId: string) => `/api/games/${encodeURIComponent(gameId)}`;

/**
 * The current version's manifest, or that of `version`. Asked again at each use: a
 * refresh must see a version published meanwhile, and a failure leaves the game
 * without a manifest at once.
 */
export function manifestQuery(gameId: string, version?: string) {
  const query = version === undefined ? '' : `?version=${encodeURIComponent(version)}`;
  return queryOptions({
    queryKey: ['games', gameId, 'manifest', version ?? null],
    queryFn: () => api.get<Manifest>(`${gamePath(gameId)}/manifest${query}`),
    staleTime: 0,
    retry: false,
  });
}

export function versionsQuery(gameId: string) {
  return queryOptions({
    queryKey: ['games', gameId, 'versions'],
    queryFn: () => api.get<GameVersions>(`${gamePath(gameId)}/versions`),
    retry: false,
  });
}
