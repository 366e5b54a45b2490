/**
 * How the UI reaches the launcher's back end. Nothing else in the UI knows how a
 * command travels; everything goes through `invoke`, `invokeTolerant`, `listen` and
 * the desktop facilities exported at the end of this file.
 *
 * Two hosts can serve this page:
 *
 * 1. The desktop shell injects, before the page's scripts run:
 *
 *      window.quorix = {
 *        invoke(name: string, args: object): Promise<any>,  // rejects with the error string
 *        updater?:   { check(): Promise<{ version: string, notes: string | null, date?: string } | null>,
 *                      downloadAndInstall(onProgress: (downloaded: number, total: number | null) => void): Promise<void> },
 *        app?:       { version(): Promise<string>, relaunch(): void | Promise<void> },
 *        window?:    { minimize(), toggleMaximize(), close(), startDrag(),
 *                      onFocusChanged(cb: (focused: boolean) => void): () => void },
 *        shell?:     { open(url: string): void | Promise<void> },
 *        dialog?:    { pickFolder(): Promise<string | null> },
 *        shortcuts?: { register(accelerator: string, cb: () => void): () => void | Promise<() => void> },
 *      }
 *
 *    and delivers every back-end event as
 *
 *      window.dispatchEvent(new CustomEvent('quorix:event', { detail: { event, payload } }))
 *
 *    `downloaded` in the updater's progress callback is cumulative; `total` is null when
 *    the download does not announce its length. `register` returns the function that
 *    unregisters the shortcut. Every facility besides `invoke` is optional.
 *
 * 2. The headless host opens the page at `http://127.0.0.1:PORT/?token=TOKEN`. The token
 *    is read once at load, kept in sessionStorage (client-side navigation drops the
 *    query) and removed from the address bar. Commands are `POST /api/invoke/<name>`
 *    with the header `X-Quorix-Token` and the JSON arguments as body; a 2xx reply is
 *    JSON (possibly `null`) or `application/octet-stream` bytes, anything else carries
 *    `{"error": "<text>"}`. Events arrive as server-sent events from
 *    `GET /api/events?token=TOKEN`, each message being `{"event", "payload"}`.
 *
 * In a plain browser neither exists: `isInLauncher()` is false, `invoke` rejects and
 * `invokeTolerant` resolves null.
 */

import { backEndErrorText } from './i18n/backEndErrors';
import { cmd, type AnyCommandName, type ArgsParam, type CommandName, type EventName, type PayloadOf, type ResultOf } from './commands';

export type CommandArgs = Record<string, unknown>;

export interface BridgeEvent<T = unknown> {
  event: string;
  payload: T;
}

export type Unlisten = () => void;

export interface UpdateInfo {
  version: string;
  notes?: string | null;
  date?: string;
}

export interface DesktopUpdater {
  check(): Promise<UpdateInfo | null>;
  downloadAndInstall(onProgress: (downloaded: number, total: number | null) => void): Promise<void>;
}

export interface DesktopApp {
  version(): Promise<string>;
  relaunch(): void | Promise<void>;
}

export interface DesktopWindow {
  minimize(): void | Promise<void>;
  toggleMaximize(): void | Promise<void>;
  close(): void | Promise<void>;
  startDrag(): void | Promise<void>;
  onFocusChanged(cb: (focused: boolean) => void): Unlisten;
}

export interface DesktopShell {
  invoke(name: string, args: CommandArgs): Promise<unknown>;
  updater?: DesktopUpdater;
  app?: DesktopApp;
  window?: DesktopWindow;
  shell?: { open(url: string): void | Promise<void> };
  dialog?: { pickFolder(): Promise<string | null> };
  shortcuts?: { register(accelerator: string, cb: () => void): Unlisten | Promise<Unlisten> };
}

declare global {
  interface Window {
    quorix?: DesktopShell;
  }
}

export const DESKTOP_EVENT = 'quorix:event';
const TOKEN_STORAGE_KEY = 'quorix.headless-token';
const NOT_IN_LAUNCHER = 'Not running inside the Quorix launcher';

/** The text of a rejection, whatever shape it came in; a known back-end failure in the page's language. */
export function errorText(reason: unknown): string {
  return backEndErrorText(rawErrorText(reason));
}

function rawErrorText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  if (reason && typeof reason === 'object' && typeof (reason as { message?: unknown }).message === 'string') {
    return (reason as { message: string }).message;
  }
  return String(reason);
}

interface Transport {
  invoke(name: string, args: CommandArgs): Promise<unknown>;
  listen(event: string, handler: (e: BridgeEvent) => void): Unlisten;
}

/** Interprets one reply of the headless host: the result, or a rejection with the back end's text. */
export async function readHostReply(res: Response): Promise<unknown> {
  const type = (res.headers.get('content-type') ?? '').toLowerCase();
  if (res.ok) {
    if (type.startsWith('application/octet-stream')) return new Uint8Array(await res.arrayBuffer());
    const text = await res.text();
    return text.trim() === '' ? null : JSON.parse(text);
  }
  const text = await res.text();
  let message: string | null = null;
  try {
    const body = JSON.parse(text) as { error?: unknown } | null;
    if (body && typeof body.error === 'string') message = body.error;
  } catch {
    // not JSON: fall through to the status line
  }
  throw message ?? (text.trim() || `HTTP ${res.status}`);
}

type EventSourceFactory = (url: string) => Pick<EventSource, 'onmessage' | 'close'>;

export function createHeadlessTransport(
  token: string,
  doFetch: typeof fetch = (...a) => fetch(...a),
  openEvents: EventSourceFactory = (url) => new EventSource(url),
): Transport {
  const handlers = new Map<string, Set<(e: BridgeEvent) => void>>();
  let source: ReturnType<EventSourceFactory> | null = null;

  function ensureEventStream() {
    if (source) return;
    source = openEvents(`/api/events?token=${encodeURIComponent(token)}`);
    source.onmessage = (message: MessageEvent) => {
      let parsed: BridgeEvent;
      try {
        parsed = JSON.parse(String(message.data)) as BridgeEvent;
      } catch {
        return;
      }
      for (const handler of [...(handlers.get(parsed.event) ?? [])]) handler({ event: parsed.event, payload: parsed.payload });
    };
  }

  return {
    async invoke(name, args) {
      let res: Response;
      try {
        res = await doFetch(`/api/invoke/${encodeURIComponent(name)}`, {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Quorix-Token': token },
          body: JSON.stringify(args),
          credentials: 'same-origin',
        });
      } catch (e) {
        throw errorText(e);
      }
      return readHostReply(res);
    },
    listen(event, handler) {
      ensureEventStream();
      let set = handlers.get(event);
      if (!set) handlers.set(event, (set = new Set()));
      set.add(handler);
      return () => {
        set.delete(handler);
      };
    },
  };
}

function createDesktopTransport(shell: DesktopShell): Transport {
  return {
    async invoke(name, args) {
      try {
        return await shell.invoke(name, args);
      } catch (e) {
        throw errorText(e);
      }
    },
    listen(event, handler) {
      const onEvent = (e: Event) => {
        const detail = (e as CustomEvent<BridgeEvent>).detail;
        if (detail && detail.event === event) handler({ event, payload: detail.payload });
      };
      window.addEventListener(DESKTOP_EVENT, onEvent);
      return () => window.removeEventListener(DESKTOP_EVENT, onEvent);
    },
  };
}

/** Takes the host's token from the page address (then removes it there) or from the tab's storage. */
function captureHeadlessToken(): string | null {
  if (typeof window === 'undefined') return null;
  const url = new URL(window.location.href);
  const fromQuery = url.searchParams.get('token');
  if (fromQuery) {
    try {
      window.sessionStorage.setItem(TOKEN_STORAGE_KEY, fromQuery);
    } catch {
      // storage unavailable: the token lives for this page only
    }
    url.searchParams.delete('token');
    window.history.replaceState(window.history.state, '', url.pathname + url.search + url.hash);
    return fromQuery;
  }
  try {
    return window.sessionStorage.getItem(TOKEN_STORAGE_KEY);
  } catch {
    return null;
  }
}

let transport: Transport | null | undefined;

function currentTransport(): Transport | null {
  if (typeof window !== 'undefined' && window.quorix) return createDesktopTransport(window.quorix);
  if (transport === undefined) {
    const token = captureHeadlessToken();
    transport = token ? createHeadlessTransport(token) : null;
  }
  return transport;
}

if (typeof window !== 'undefined' && !window.quorix) currentTransport();

export function isInLauncher(): boolean {
  return currentTransport() !== null;
}

/** Direct call: the command's result, or a rejection with the back end's error string. */
export function invoke<N extends CommandName>(name: N, ...[args]: ArgsParam<N>): Promise<ResultOf<N>> {
  const t = currentTransport();
  if (!t) return Promise.reject(`${NOT_IN_LAUNCHER} (${name})`);
  return t.invoke(name, (args ?? {}) as CommandArgs) as Promise<ResultOf<N>>;
}

/** Tolerant call: null outside the launcher, when the command fails, or when the back end does not offer it yet. */
export async function invokeTolerant<N extends AnyCommandName>(name: N, ...[args]: ArgsParam<N>): Promise<ResultOf<N> | null> {
  const t = currentTransport();
  if (!t) return null;
  try {
    return (await t.invoke(name, (args ?? {}) as CommandArgs)) as ResultOf<N>;
  } catch {
    return null;
  }
}

export function listen<E extends EventName>(event: E, handler: (e: BridgeEvent<PayloadOf<E>>) => void): Unlisten {
  const t = currentTransport();
  if (!t) return () => {};
  return t.listen(event, handler as (e: BridgeEvent) => void);
}

/* Desktop facilities: present only in the desktop shell. */

export function desktopUpdater(): DesktopUpdater | null {
  return (typeof window !== 'undefined' && window.quorix?.updater) || null;
}

export function desktopWindow(): DesktopWindow | null {
  return (typeof window !== 'undefined' && window.quorix?.window) || null;
}

/** The launcher's version: from the desktop shell, else from the host that serves the page. */
export async function appVersion(): Promise<string | null> {
  const app = typeof window !== 'undefined' ? window.quorix?.app : undefined;
  if (!app) return invokeTolerant(cmd.get_app_version);
  try {
    return await app.version();
  } catch {
    return null;
  }
}

export async function relaunchApp(): Promise<void> {
  const app = window.quorix?.app;
  if (app) await app.relaunch();
  else window.location.reload();
}

export async function openExternal(url: string): Promise<void> {
  const shell = window.quorix?.shell;
  if (shell) await shell.open(url);
  else window.open(url, '_blank', 'noopener,noreferrer');
}

export async function pickFolder(): Promise<string | null> {
  const dialog = window.quorix?.dialog;
  return dialog ? dialog.pickFolder() : null;
}

/** True when a key press matches an accelerator such as "CmdOrCtrl+Shift+C". */
export function matchesAccelerator(accelerator: string, e: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>): boolean {
  const parts = accelerator.split('+').map((p) => p.trim().toLowerCase());
  const key = parts.pop();
  const wants = {
    ctrl: parts.includes('ctrl') || parts.includes('control') || parts.includes('cmdorctrl'),
    shift: parts.includes('shift'),
    alt: parts.includes('alt'),
  };
  const ctrl = e.ctrlKey || (parts.includes('cmdorctrl') && e.metaKey);
  return !!key && e.key.toLowerCase() === key && ctrl === wants.ctrl && e.shiftKey === wants.shift && e.altKey === wants.alt;
}

/**
 * Registers a system-wide shortcut when the shell offers them; elsewhere the shortcut
 * works while the page has the focus. The returned function removes it.
 */
export async function registerShortcut(accelerator: string, cb: () => void): Promise<Unlisten> {
  const shortcuts = window.quorix?.shortcuts;
  if (shortcuts) return await shortcuts.register(accelerator, cb);
  const onKey = (e: KeyboardEvent) => {
    if (matchesAccelerator(accelerator, e)) {
      e.preventDefault();
      cb();
    }
  };
  window.addEventListener('keydown', onKey);
  return () => window.removeEventListener('keydown', onKey);
}
