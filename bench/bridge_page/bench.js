// The same calls through the launcher's bridge (window.quorix) or, in the plain window,
// through WebKit's script-message handler alone, for each command in turn: warm-up, one call
// at a time, then a burst of 10,000 calls at once. The UI process times them (reply_clock).
// The first command reads one flag and does no input or output, so that its figures are the
// bridge's own; the second also looks for the calibration file on every call, as a common
// command does. The plain window answers both alike.
const WARM_UP = 500;
const SEQUENTIAL = 2000;
const BURST = 10000;
const COMMANDS = ['camera_watcher_running', 'get_mouse_control_state'];

const caller = (name) =>
  window.quorix
    ? () => window.quorix.invoke(name, {})
    : () => window.webkit.messageHandlers.echo.postMessage({ kind: 'invoke', name, args: {} }).then(JSON.parse);

async function run() {
  await new Promise((resolve) => setTimeout(resolve, 1000));
  for (const name of COMMANDS) {
    const call = caller(name);
    for (let i = 0; i < WARM_UP + SEQUENTIAL; i++) await call();
    await Promise.all(Array.from({ length: BURST }, call));
  }
  document.getElementById('state').textContent = 'done';
}

run().catch((error) => {
  document.getElementById('state').textContent = `failed: ${error}`;
});
