import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { errorText, listen } from '../bridge';
import { ev } from '../commands';
import { requireOperator } from '../kioskLock/operatorGate';
import { switchKioskMode } from '../session/kiosk';
import { useSessionStore } from '../stores/sessionStore';
import {
  cancelInstall,
  initMuralixDefaults,
  installGame,
  launchGame,
  libraryCommands,
  listInstalledGames,
  MURALIX_GAME_ID,
  removeGame,
  setAlwaysOnTop,
} from './commands';
import { createProgressCoalescer } from './progressCoalescer';
import { INVALID_GAME_ID, isValidGameId } from './gameId';
import { executablePath } from './paths';
import { gamesQuery, manifestQuery } from './queries';
import { afterInstallEvent, CANCELLED_ERRORS, computeStatus, failedOver, withProgress } from './status';
import { gameFromInfo, type CardStatus, type Game, type Manifest } from './types';
import { useRunningPrograms } from './useRunningPrograms';

type Statuses = Record<string, CardStatus>;

/**
 * How long a started game keeps its card busy: its window takes a moment to show, and a
 * press in that time would start a second copy.
 */
export const LAUNCH_SETTLE_MS = 4000;
type Manifests = Record<string, Manifest | null>;

/**
 * State and actions of the Library page: the catalogue (or, offline, the
 * installed games), each game's manifest and card status, and the install,
 * launch and uninstall actions. Every failure ends in a card status.
 */
export function useLibrary() {
  const storeOffline = useSessionStore((s) => s.isOffline);
  const queries = useQueryClient();
  const catalogue = useQuery({ ...gamesQuery, enabled: !storeOffline });

  const [localList, setLocalList] = useState<Game[]>([]);
  const [manifests, setManifests] = useState<Manifests>({});
  const [statuses, setStatuses] = useState<Statuses>({});
  const [refreshing, setRefreshing] = useState(false);
  const [launching, setLaunching] = useState<ReadonlySet<string>>(new Set());
  // Read at once by a second press in the same frame, before the busy card is drawn.
  const starting = useRef(new Set<string>());
  const loadedOnce = useRef(false);
  const programs = useRunningPrograms();
  // Stable across renders, so that the actions handed to the cards are too.
  const checkPrograms = programs.check;

  const offline = storeOffline || (catalogue.isError && !catalogue.data?.length);
  const games = useMemo(() => (offline ? localList : (catalogue.data ?? [])), [offline, localList, catalogue.data]);

  // Async work reads the latest values, not those of the render that started it.
  const latest = useRef({ offline, games, localList, catalogue: catalogue.data ?? [], manifests });
  useLayoutEffect(() => {
    latest.current = { offline, games, localList, catalogue: catalogue.data ?? [], manifests };
  });

  const setStatus = useCallback((gameId: string, status: CardStatus) => {
    setStatuses((prev) => ({ ...prev, [gameId]: status }));
  }, []);

  const progress = useMemo(
    () =>
      createProgressCoalescer((batch) =>
        setStatuses((prev) => {
          const next = { ...prev };
          for (const [gameId, percent] of batch) next[gameId] = withProgress(prev[gameId], percent);
          return next;
        }),
      ),
    [],
  );

  /** A state that replaces whatever progress is still waiting for the next frame. */
  const settle = useCallback(
    (gameId: string, status: CardStatus) => {
      progress.discard(gameId);
      setStatus(gameId, status);
    },
    [progress, setStatus],
  );

  /** A game's manifest, or null when the request fails; an invalid id is never sent. */
  const manifestOf = useCallback(
    (gameId: string, version?: string) =>
      isValidGameId(gameId) ? queries.fetchQuery(manifestQuery(gameId, version)) : Promise.reject(new Error(`${INVALID_GAME_ID} : ${gameId}`)),
    [queries],
  );

  const refresh = useCallback(async (list?: Game[], offlineNow: boolean = latest.current.offline) => {
    const shown = list ?? (offlineNow ? latest.current.localList : latest.current.catalogue);
    if (shown.length === 0) return;
    setStatuses((prev) => ({ ...prev, ...Object.fromEntries(shown.map((g) => [g.id, { kind: 'checking' }])) }));

    let found: Manifests = {};
    if (!offlineNow) {
      found = Object.fromEntries(
        await Promise.all(shown.map(async (g) => [g.id, await manifestOf(g.id).catch(() => null)] as const)),
      );
      latest.current.manifests = found;
      setManifests(found);
    }
    const computed = await Promise.all(
      shown.map(async (g) => [g.id, await computeStatus(g.id, offlineNow ? null : (found[g.id] ?? null), g, libraryCommands)] as const),
    );
    setStatuses((prev) => ({ ...prev, ...Object.fromEntries(computed) }));
  }, [manifestOf]);

  const refreshLocal = useCallback(async () => {
    let local: Game[] = [];
    try {
      const now = new Date().toISOString();
      local = (await listInstalledGames()).map((info) => gameFromInfo(info, now));
    } catch {
      // outside the launcher nothing is installed
    }
    latest.current.localList = local;
    setLocalList(local);
    await refresh(local, true);
  }, [refresh]);

  const recompute = useCallback(
    async (gameId: string) => {
      const shown = latest.current.games.find((g) => g.id === gameId);
      setStatus(gameId, await computeStatus(gameId, latest.current.manifests[gameId] ?? null, shown, libraryCommands));
    },
    [setStatus],
  );

  /** The card of a failed install shows the error over what the game folder still holds. */
  const fail = useCallback(
    async (gameId: string, error: string) => {
      settle(gameId, { kind: 'error', error });
      const shown = latest.current.games.find((g) => g.id === gameId);
      const now = await computeStatus(gameId, latest.current.manifests[gameId] ?? null, shown, libraryCommands);
      // Only while the card still shows this failure: a new install may have begun meanwhile.
      setStatuses((prev) => {
        const current = prev[gameId];
        if (current?.kind !== 'error' || current.error !== error) return prev;
        return { ...prev, [gameId]: failedOver(now, error) };
      });
    },
    [settle],
  );

  useEffect(() => {
    if (storeOffline) void refreshLocal();
  }, [storeOffline, refreshLocal]);

  useEffect(() => {
    if (!storeOffline && catalogue.isError && !loadedOnce.current) void refreshLocal();
  }, [storeOffline, catalogue.isError, refreshLocal]);

  useEffect(() => {
    if (storeOffline || !catalogue.data?.length || loadedOnce.current) return;
    loadedOnce.current = true;
    void refresh(catalogue.data, false);
  }, [storeOffline, catalogue.data, refresh]);

  useEffect(() => {
    const offProgress = listen(ev.download_progress, ({ payload }) => {
      progress.push(payload.id, payload.percent);
    });
    const offInstall = listen(ev.install_event, ({ payload }) => {
      const { id } = payload;
      const next = afterInstallEvent(payload);
      if (next === 'recompute') {
        progress.discard(id);
        void (async () => {
          if (id === MURALIX_GAME_ID) await initMuralixDefaults(id);
          await recompute(id);
        })();
      } else if (next?.kind === 'error') void fail(id, next.error ?? '');
      else if (next) settle(id, next);
    });
    return () => {
      offProgress();
      offInstall();
      progress.dispose();
    };
  }, [progress, settle, recompute, fail]);

  const onRefresh = useCallback(async () => {
    setRefreshing(true);
    try {
      if (latest.current.offline) {
        await refreshLocal();
        return;
      }
      const answer = await catalogue.refetch();
      if (answer.isError || !answer.data?.length) await refreshLocal();
      else {
        loadedOnce.current = true;
        await refresh(answer.data, false);
      }
    } finally {
      setRefreshing(false);
    }
  }, [catalogue, refresh, refreshLocal]);

  const runInstall = useCallback(
    async (game: Game, manifest: () => Promise<Manifest>) => {
      if (!isValidGameId(game.id)) return;
      // Downloading once the back end says its turn has come (install_event "downloading").
      setStatus(game.id, { kind: 'queued' });
      try {
        await installGame(game, await manifest());
      } catch (e) {
        const error = errorText(e);
        if (!CANCELLED_ERRORS.includes(error)) return fail(game.id, error);
        progress.discard(game.id);
        await recompute(game.id);
      }
    },
    [setStatus, fail, progress, recompute],
  );

  /** Install, or Update: the server's current version over whatever is there. */
  const install = useCallback(
    (game: Game) => {
      const manifest = latest.current.manifests[game.id];
      if (!manifest || latest.current.offline) return;
      void runInstall(game, async () => manifest);
    },
    [runInstall],
  );

  const installVersion = useCallback(
    async (game: Game, version: string) => {
      if (latest.current.offline || !(await requireOperator())) return;
      void runInstall(game, () => manifestOf(game.id, version));
    },
    [runInstall, manifestOf],
  );

  const launch = useCallback(
    async (game: Game, launchExe: string) => {
      if (!isValidGameId(game.id) || starting.current.has(game.id)) return;
      starting.current.add(game.id);
      setLaunching(new Set(starting.current));
      // In kiosk mode the launcher stays on top: let the game come to the front
      // until the launcher has the focus again.
      const kiosk = useSessionStore.getState().isKioskMode;
      try {
        if (kiosk) await setAlwaysOnTop(false).catch(() => undefined);
        try {
          await launchGame(game.id, launchExe);
        } catch (e) {
          if (kiosk) await setAlwaysOnTop(true).catch(() => undefined);
          setStatus(game.id, { kind: 'error', error: errorText(e) });
          return;
        }
        void checkPrograms();
        await new Promise((resolve) => setTimeout(resolve, LAUNCH_SETTLE_MS));
      } finally {
        starting.current.delete(game.id);
        setLaunching(new Set(starting.current));
      }
    },
    [setStatus, checkPrograms],
  );

  /** Whether the game's program, as its card would start it, still runs. */
  const isRunning = useCallback(
    (gameId: string) => {
      const launchExe = statuses[gameId]?.launchExe;
      if (!launchExe || programs.running.size === 0) return false;
      try {
        return programs.running.has(executablePath(gameId, launchExe));
      } catch {
        return false;
      }
    },
    [statuses, programs.running],
  );

  /** Stops a running download; its install then answers "cancelled" and the card goes back. */
  const cancel = useCallback(async (game: Game) => {
    if (!isValidGameId(game.id) || !(await requireOperator())) return;
    await cancelInstall(game.id).catch((e: unknown) => console.warn(`[library] cancel ${game.id}: ${errorText(e)}`));
  }, []);

  const uninstall = useCallback(
    async (game: Game) => {
      if (!isValidGameId(game.id) || !(await requireOperator())) return;
      setStatus(game.id, { kind: 'uninstalling' });
      try {
        await removeGame(game.id);
        setStatus(game.id, { kind: 'not_installed' });
      } catch (e) {
        setStatus(game.id, { kind: 'error', error: errorText(e) });
      }
    },
    [setStatus],
  );

  return {
    games,
    offline,
    loading: catalogue.isLoading,
    manifests,
    statuses,
    refreshing,
    launching,
    isRunning,
    onRefresh,
    install,
    installVersion,
    launch,
    uninstall,
    cancel,
    setKiosk: switchKioskMode,
  };
}

export type Library = ReturnType<typeof useLibrary>;
