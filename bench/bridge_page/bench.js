// The same calls through the launcher's bridge (window.quorix) or, in the plain window,
// through WebKit's script-message handler alone: warm-up, one call at a time, then a burst
// of 10,000 calls at once. The UI process times them (reply_clock).
const WARM_UP = 500;
const SEQUENTIAL = 2000;
const BURST = 10000;
const COMMAND = 'get_mouse_control_state';

const call = window.quorix
  ? () => window.quorix.invoke(COMMAND, {})
  : () => window.webkit.messageHandlers.echo.postMessage({ kind: 'invoke', name: COMMAND, args: {} }).then(JSON.parse);

async function run() {
  await new Promise((resolve) => setTimeout(resolve, 1000));
  for (let i = 0; i < WARM_UP + SEQUENTIAL; i++) await call();
  await Promise.all(Array.from({ length: BURST }, call));
  document.getElementById('state').textContent = 'done';
}

run().catch((error) => {
  document.getElementById('state').textContent = `failed: ${error}`;
});
