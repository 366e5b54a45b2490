// The calibration dialog in the desktop window: quorix-launcher (GTK + WebKitGTK) with the
// built UI on a private X display with a window manager. The window covers the monitor being
// calibrated while the dialog is open, and goes back to its size and place when it closes.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startDesktop, until } from './lib/desktop.js';
import { ARTIFACTS_DIR } from './lib/paths.js';
import { freePort } from './lib/processes.js';
import { simulatedSteamVr } from './lib/steamvr.js';
import { buildUi, startDevServer, tempDir } from './lib/stack.js';

// Only this suite's simulated processes are seen by the tasklist stand-in.
process.env.QUORIX_SIM_TASK_SCOPE = `calibration-window-e2e-${process.pid}`;

const SCREEN = { x: 0, y: 0, width: 1920, height: 1080 };
const SCENE = {
  chaperone_calibration: 1,
  devices: [
    { index: 3, class: 3, serial: 'LHR-0003', model: 'VIVE Tracker 3.0', position: [0, 1, -2], battery: 0.5, charging: false, provides_battery: true },
  ],
};

let desktop;
let uiDir;
let apiPort;

before(async () => {
  desktop = await startDesktop();
  apiPort = await freePort();
  uiDir = await buildUi(`http://127.0.0.1:${apiPort}`);
  await fs.mkdir(ARTIFACTS_DIR, { recursive: true });
});

after(async () => {
  desktop?.stop();
  if (uiDir) await fs.rm(uiDir, { recursive: true, force: true });
});

const sameRect = (a, b) => a.x === b.x && a.y === b.y && a.width === b.width && a.height === b.height;
// The bare X root window; the page's darkest background is not pure black.
const isBlack = ([r, g, b]) => r + g + b === 0;
const pause = (ms) => new Promise((r) => setTimeout(r, ms));

test('the calibration covers the monitor, then gives the window back its size and place', async () => {
  const { x, screenshot } = desktop;
  const home = await tempDir('calibration-window');
  const appData = path.join(home, 'AppData', 'Roaming');
  const localAppData = path.join(home, 'AppData', 'Local');
  const dataFile = (f) => path.join(appData, 'Quorix', f);
  await fs.mkdir(path.dirname(dataFile('x')), { recursive: true });
  await fs.mkdir(localAppData, { recursive: true });
  // SteamVR, started by the launcher itself at start-up, sees one tracker.
  const vr = simulatedSteamVr(localAppData);
  await vr.install(SCENE);
  await fs.writeFile(dataFile('steamvr_on_startup.txt'), '1');
  const api = await startDevServer({ port: apiPort, dbFile: path.join(home, 'api.sqlite'), uiOrigin: 'app://localhost' });
  const { proc: launcher, log } = desktop.launch(home, uiDir);
  const above = async (window) => (await x(['xprop', '-id', window, '_NET_WM_STATE'])).stdout.includes('_NET_WM_STATE_ABOVE');
  try {
    const window = await desktop.mainWindow();
    await until(() => log().includes('[Quorix] interface chargée : app://localhost/index.html'), 'the page to load');
    await desktop.signIn(window, api.demo.accounts.find((a) => a.role === 'owner'), dataFile('session_cache.bin'));

    // Away from where the calibration puts it, so that its coming back shows.
    await x(['xdotool', 'windowmove', window, '240', '130']);
    await until(async () => (await desktop.geometry(window)).x === 240, 'the window moved');
    const placed = await desktop.geometry(window);
    assert.deepEqual({ width: placed.width, height: placed.height }, { width: 1280, height: 800 });
    assert.equal(await above(window), false);

    // Ctrl+Shift+C calibrates the first connected tracker, once the page has one.
    await until(
      async () => {
        await x(['xdotool', 'key', 'ctrl+shift+c']);
        await pause(1000);
        return sameRect(await desktop.geometry(window), SCREEN);
      },
      'the window over the monitor',
      60_000,
    ).catch(async (e) => {
      e.message += ` (the window is at ${JSON.stringify(await desktop.geometry(window))})`;
      throw e;
    });
    assert.equal(await above(window), true);
    // The page, not only the window, fills the monitor: its far corner is painted.
    await desktop.screenshotWhen('calibration-window-covering.png', async (pixel) => !isBlack(await pixel(1900, 1060)), 'the page over the whole monitor');

    // Escape cancels the calibration; the window goes back as it was.
    await x(['xdotool', 'key', 'Escape']);
    await until(async () => sameRect(await desktop.geometry(window), placed), 'the window back in its place');
    assert.equal(await above(window), false);
    // The page is painted in the window's place again, and the rest of the screen is left bare.
    await desktop.screenshotWhen(
      'calibration-window-restored.png',
      async (pixel) => !isBlack(await pixel(placed.x + placed.width - 20, placed.y + placed.height - 20)) && isBlack(await pixel(1900, 1060)),
      'the page back in the window alone',
    );
  } catch (e) {
    await screenshot('failure-calibration-window.png').catch(() => {});
    e.message += `\nlauncher output:\n${log()}`;
    throw e;
  } finally {
    launcher.kill();
    await vr.kill();
    await api.stop();
    await fs.rm(home, { recursive: true, force: true });
  }
});
