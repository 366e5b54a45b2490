import { api } from '../api/client';
import type { Game, GameVersions, Manifest } from './types';

export const GAMES_QUERY_KEY = ['games'] as const;

export const fetchGames = () => api.get<Game[]>('/api/games');

/** The current version's manifest, or that of `version`. */
export function fetchManifest(gameId: string, version?: string): Promise<Manifest> {
  const query = version === undefined ? '' : `?version=${encodeURIComponent(version)}`;
  return api.get<Manifest>(`/api/games/${encodeURIComponent(gameId)}/manifest${query}`);
}

export const fetchVersions = (gameId: string) => api.get<GameVersions>(`/api/games/${encodeURIComponent(gameId)}/versions`);
