// A stand-in for the desktop shell's `window.quorix`, shared by the UI's unit tests and
// the end-to-end tests. The end-to-end tests send this function's source into the page
// (`fakeShellScript`), so its body uses nothing from outside itself.

/**
 * @typedef {import('../commands').AnyCommandName} AnyCommandName
 * @typedef {{ [N in AnyCommandName]?: (args: import('../commands').ArgsOf<N>) => unknown }} Answers
 * @typedef {[name: string, args: unknown]} Call
 * @typedef {{
 *   answers?: Answers,
 *   host?: { token: string, events?: boolean },
 *   updater?: import('../bridge').DesktopUpdater,
 *   app?: import('../bridge').DesktopApp,
 * }} FakeShellOptions
 * @typedef {{
 *   calls: Call[],
 *   called(name: string): number,
 *   emit(event: string, payload: unknown): void,
 *   focus(focused: boolean): void,
 * }} FakeShell
 */

/**
 * Installs the stand-in on `window.quorix`. Each command is recorded in `calls` with its
 * arguments, then answered from `answers`, else sent on to the headless host given by
 * `host` (whose events are then relayed when `host.events` is set), else refused as an
 * unknown command. The window facilities record their calls by name (`minimize`, …);
 * `focus` plays the window gaining or losing the focus and `emit` a back-end event.
 * @param {FakeShellOptions} [options]
 * @returns {FakeShell}
 */
export function installFakeShell({ answers = {}, host, updater, app } = {}) {
  // The desktop shell's event name (bridge.ts): the page listens for it.
  const EVENT = 'quorix:event';
  /** @type {Call[]} */
  const calls = [];
  /** @type {(focused: boolean) => void} */
  let onFocus = () => {};
  /** @param {string} name */
  const record = (name) => () => {
    calls.push([name, null]);
  };
  /** @param {unknown} detail */
  const dispatch = (detail) => window.dispatchEvent(new CustomEvent(EVENT, { detail }));

  /** @param {string} name @param {unknown} args */
  async function viaHost(name, args) {
    const res = await fetch(`/api/invoke/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'X-Quorix-Token': host?.token ?? '' },
      body: JSON.stringify(args),
    });
    const text = await res.text();
    const body = text.trim() === '' ? null : JSON.parse(text);
    if (!res.ok) throw body?.error ?? `HTTP ${res.status}`;
    return body;
  }

  const table = /** @type {Record<string, ((args: unknown) => unknown) | undefined>} */ (answers);
  window.quorix = {
    async invoke(name, args) {
      calls.push([name, args]);
      const answer = Object.hasOwn(table, name) ? table[name] : undefined;
      if (answer) return answer(args);
      if (host) return viaHost(name, args);
      throw `unknown command ${name}`;
    },
    window: {
      minimize: record('minimize'),
      toggleMaximize: record('toggleMaximize'),
      close: record('close'),
      startDrag: record('startDrag'),
      onFocusChanged(cb) {
        onFocus = cb;
        return () => {
          onFocus = () => {};
        };
      },
    },
    ...(updater ? { updater } : {}),
    ...(app ? { app } : {}),
  };
  if (host?.events) {
    new EventSource(`/api/events?token=${encodeURIComponent(host.token)}`).onmessage = (m) => dispatch(JSON.parse(m.data));
  }

  return {
    calls,
    called: (name) => calls.filter(([n]) => n === name).length,
    emit: (event, payload) => dispatch({ event, payload }),
    focus: (focused) => onFocus(focused),
  };
}

/**
 * A page script that installs the stand-in before the page's own scripts run:
 * `setup(installFakeShell, arg)` runs in the page, with `arg` passed as JSON.
 * @template T
 * @param {(install: typeof installFakeShell, arg: T) => void} setup
 * @param {T} arg
 * @returns {string}
 */
export function fakeShellScript(setup, arg) {
  return `(${setup.toString()})(${installFakeShell.toString()}, ${JSON.stringify(arg)});`;
}
