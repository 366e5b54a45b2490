// Installs the archive named in request.json through the launcher's bridge while drawing
// every download_progress it receives, as the Library page does. The UI process times the
// call (reply_clock).
const state = document.getElementById('state');
const progress = document.getElementById('progress');
let events = 0;
window.addEventListener('quorix:event', (e) => {
  if (e.detail.event !== 'download_progress') return;
  events++;
  progress.value = e.detail.payload.percent ?? 0;
  state.textContent = `${events} events, ${e.detail.payload.downloaded} bytes`;
});

const request = await fetch('/request.json').then((r) => r.json());
// The launcher's set-up step runs at start: the install begins once it is over.
await new Promise((resolve) => setTimeout(resolve, 3000));
window.quorix.invoke('download_and_extract_zip', request).then(
  () => (state.textContent = `done after ${events} events`),
  (error) => (state.textContent = `failed: ${error}`),
);
