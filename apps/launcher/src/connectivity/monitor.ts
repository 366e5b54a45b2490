export const OFFLINE_CHECK_MS = 20_000;
export const ONLINE_CHECK_MS = 60_000;

export interface MonitorDeps<C> {
  isOffline(): boolean;
  setOffline(offline: boolean): void;
  /** Calls back whenever the offline flag changes, whoever changed it; returns the unsubscribe. */
  subscribeOffline(cb: () => void): () => void;
  checkHealth(): Promise<boolean>;
  readCredentials(): Promise<C | null>;
  /** Machine sign-in and session fetch; the session change clears the offline flag. */
  signIn(credentials: C): Promise<void>;
  /** Source of the browser's `online` and `offline` events. */
  events: Pick<EventTarget, 'addEventListener' | 'removeEventListener'>;
}

/**
 * Watches the API server while the layout is shown: the browser's online/offline
 * events, and a health test every 20 s while offline or every 60 s while online.
 */
export function startConnectivityMonitor<C>(deps: MonitorDeps<C>): () => void {
  let reconnecting = false;
  let timer: ReturnType<typeof setTimeout> | undefined;
  let stopped = false;

  async function reconnect() {
    if (reconnecting) return;
    reconnecting = true;
    try {
      if (!(await deps.checkHealth())) return;
      const credentials = await deps.readCredentials();
      if (credentials) await deps.signIn(credentials);
      else deps.setOffline(false);
    } catch {
      // still offline; the next tick tries again
    } finally {
      reconnecting = false;
    }
  }

  async function tick() {
    if (deps.isOffline()) {
      await reconnect();
    } else if (!(await deps.checkHealth())) {
      deps.setOffline(true);
    }
  }

  function arm() {
    clearTimeout(timer);
    if (stopped) return;
    timer = setTimeout(() => {
      void tick().finally(arm);
    }, deps.isOffline() ? OFFLINE_CHECK_MS : ONLINE_CHECK_MS);
  }

  const onOffline = () => deps.setOffline(true);
  const onOnline = () => {
    if (deps.isOffline()) void reconnect();
  };

  let lastOffline = deps.isOffline();
  const unsubscribe = deps.subscribeOffline(() => {
    const offline = deps.isOffline();
    if (offline !== lastOffline) {
      lastOffline = offline;
      arm();
    }
  });
  deps.events.addEventListener('offline', onOffline);
  deps.events.addEventListener('online', onOnline);
  arm();

  return () => {
    stopped = true;
    clearTimeout(timer);
    unsubscribe();
    deps.events.removeEventListener('offline', onOffline);
    deps.events.removeEventListener('online', onOnline);
  };
}
