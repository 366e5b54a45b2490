/*
 * Builds the script that defines window.quorix from a fixed head and tail, with the updater member
 * between them only when asked. The script sends requests through the quorix message handler,
 * whose replies are JSON text. It defines two window functions through which the back end delivers
 * event batches and calls stored callbacks by id. If window.quorix already exists or the handler
 * is missing, the script does nothing.
 */
#include "shell/gtk/bridge_script.hpp"

namespace quorix::shell {

namespace {

// invoke uses decode rather than parse, so a reply marked with __quorixBytes arrives as a
// Uint8Array. keep() hands out ids from 1 upward per page, and each request sends the id so the
// back end can pass it to __quorixCallback.
constexpr const char* script_head = R"JS((() => {
  if (window.quorix || !window.webkit || !window.webkit.messageHandlers || !window.webkit.messageHandlers.quorix) return;
  const handler = window.webkit.messageHandlers.quorix;
  // Replies travel as JSON text, so objects keep the member order the back end gave them.
  const parse = (text) => (text === undefined ? undefined : JSON.parse(text));
  const post = (message) => handler.postMessage(message).then(parse);
  // A command's bytes come as base64 in a marked object. One step per call decodes the reply.
  const decode = (text) => {
    const value = parse(text);
    return value && typeof value === 'object' && typeof value.__quorixBytes === 'string'
      ? Uint8Array.from(atob(value.__quorixBytes), (c) => c.charCodeAt(0))
      : value;
  };
  const callbacks = new Map();
  let nextId = 1;
  const keep = (fn) => { const id = nextId++; callbacks.set(id, fn); return id; };
  Object.defineProperty(window, '__quorixDeliver', {
    value: (batch) => {
      for (const [event, payload] of batch) {
        window.dispatchEvent(new CustomEvent('quorix:event', { detail: { event, payload } }));
      }
    },
  });
  Object.defineProperty(window, '__quorixCallback', {
    value: (id, ...args) => { const fn = callbacks.get(id); if (fn) fn(...args); },
  });
  const quorix = {
    invoke: (name, args) => handler.postMessage({ kind: 'invoke', name: String(name), args: args ?? {} }).then(decode),
    app: {
      version: () => post({ kind: 'app.version' }),
      relaunch: () => post({ kind: 'app.relaunch' }),
    },
    window: {
      minimize: () => post({ kind: 'window.minimize' }),
      toggleMaximize: () => post({ kind: 'window.toggleMaximize' }),
      close: () => post({ kind: 'window.close' }),
      startDrag: () => post({ kind: 'window.startDrag' }),
      onFocusChanged(cb) {
        const id = keep(cb);
        post({ kind: 'window.focus.listen', id });
        return () => { callbacks.delete(id); post({ kind: 'window.focus.unlisten', id }); };
      },
    },
    shell: { open: (url) => post({ kind: 'shell.open', url: String(url) }) },
    dialog: { pickFolder: () => post({ kind: 'dialog.pickFolder' }) },
    shortcuts: {
      register(accelerator, cb) {
        const id = keep(cb);
        const done = post({ kind: 'shortcut.register', accelerator: String(accelerator), id });
        const unregister = () => { callbacks.delete(id); post({ kind: 'shortcut.unregister', id }); };
        return done.then(() => unregister);
      },
    },
)JS";

// Indented as a member of the quorix literal that the head opens; the progress callback is deleted
// once the install request settles, whether it succeeds or fails.
constexpr const char* updater_part = R"JS(    updater: {
      check: () => post({ kind: 'updater.check' }),
      downloadAndInstall(onProgress) {
        const id = keep((downloaded, total) => onProgress(downloaded, total));
        return post({ kind: 'updater.install', id }).finally(() => callbacks.delete(id));
      },
    },
)JS";

// Closes the literal, freezes it and defines it on window with defineProperty's defaults, so it is
// neither writable nor configurable.
constexpr const char* script_tail = R"JS(  };
  Object.defineProperty(window, 'quorix', { value: Object.freeze(quorix) });
})();
)JS";

}  // namespace

// The order is fixed: the updater part is a member of the object literal that only the head opens
// and only the tail closes.
std::string bridge_script(bool with_updater) {
  std::string s = script_head;
  if (with_updater) s += updater_part;
  s += script_tail;
  return s;
}

}  // namespace quorix::shell
