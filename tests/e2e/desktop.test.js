// The desktop window: quorix-launcher (GTK + WebKitGTK) with the built UI on a private
// X display with a window manager, signing in against a fresh dev API server by typing
// into the page as an operator would.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startDesktop, until } from './lib/desktop.js';
import { ARTIFACTS_DIR } from './lib/paths.js';
import { freePort } from './lib/processes.js';
import { exists } from './lib/scenario.js';
import { buildUi, startDevServer, tempDir } from './lib/stack.js';
import { simulatedSteamVr } from './lib/steamvr.js';

let desktop;
let x;
let screenshot;
let uiDir;
let apiPort;

before(async () => {
  desktop = await startDesktop();
  ({ x, screenshot } = desktop);
  apiPort = await freePort();
  uiDir = await buildUi(`http://127.0.0.1:${apiPort}`);
  await fs.mkdir(ARTIFACTS_DIR, { recursive: true });
});

after(async () => {
  desktop?.stop();
  if (uiDir) await fs.rm(uiDir, { recursive: true, force: true });
});

test('the desktop window opens at 1280x800 and signs in against the API server', async () => {
  const home = await tempDir('desktop');
  const appData = path.join(home, 'AppData', 'Roaming');
  await fs.mkdir(appData, { recursive: true });
  const api = await startDevServer({ port: apiPort, dbFile: path.join(home, 'api.sqlite'), uiOrigin: 'app://localhost' });
  const { proc: launcher, log: launcherLog } = desktop.launch(home, uiDir);
  const dataFile = (f) => path.join(appData, 'Quorix', f);
  try {
    const window = await desktop.mainWindow();
    const { stdout: geometry } = await x(['xdotool', 'getwindowgeometry', window]);
    assert.match(geometry, /Geometry: 1280x800/);

    await until(() => launcherLog().includes('[Quorix] interface chargée : app://localhost/index.html'), 'the page to load');
    await new Promise((r) => setTimeout(r, 1500));
    await screenshot('desktop-login.png');

    const account = api.demo.accounts.find((a) => a.role === 'owner');
    // A signed-in page caches its session and registers the machine.
    await desktop.signIn(window, account, dataFile('session_cache.bin'));
    await until(() => exists(dataFile('machine_token.txt')), 'the machine registration');
    const cached = await fs.readFile(dataFile('session_cache.bin'), 'utf8');
    assert.match(cached, new RegExp(account.email.replace(/[.]/g, '\\.')));
    await new Promise((r) => setTimeout(r, 1500));
    await screenshot('desktop-signed-in.png');
  } catch (e) {
    await screenshot('failure-desktop.png').catch(() => {});
    e.message += `\nlauncher output:\n${launcherLog()}`;
    throw e;
  } finally {
    launcher.kill();
    await api.stop();
    await fs.rm(home, { recursive: true, force: true });
  }
});

test('closing the window ends the launcher with status 0 while its services run', async () => {
  const home = await tempDir('desktop-close');
  const localAppData = path.join(home, 'AppData', 'Local');
  await fs.mkdir(path.join(home, 'AppData', 'Roaming'), { recursive: true });
  // SteamVR with trackers, one of them without a role: the tracker loop lists them, and gives
  // that one a role, up to the moment the window closes.
  const vr = simulatedSteamVr(localAppData);
  await vr.install({
    chaperone_calibration: 1,
    devices: [
      { index: 1, class: 4, serial: 'LHB-CLOSE', model: 'Valve SR Imp' },
      { index: 2, class: 3, serial: 'LHR-CLOSE', orbit: { radius: 0.5, period: 4 } },
    ],
  });
  const scope = `desktop-close-${process.pid}`;
  spawn(path.join(localAppData, 'Quorix', 'SteamVR', 'bin', 'win64', 'vrserver.exe'), [], {
    env: { ...process.env, QUORIX_SIM_TASK_SCOPE: scope },
    stdio: 'ignore',
    detached: true,
  }).unref();
  const { proc: launcher, log: launcherLog } = desktop.launch(home, uiDir, { QUORIX_SIM_TASK_SCOPE: scope });
  const exited = new Promise((resolve) => launcher.on('exit', (code, signal) => resolve({ code, signal })));
  try {
    const window = await desktop.mainWindow();
    await until(() => launcherLog().includes('[Quorix] interface chargée'), 'the page to load');
    // The services start 4 s after start at the latest; the loop then runs a while.
    await new Promise((r) => setTimeout(r, 7000));
    await x(['xdotool', 'windowactivate', '--sync', window]);
    await x(['xdotool', 'key', '--clearmodifiers', 'alt+F4']);
    const { code, signal } = await Promise.race([
      exited,
      new Promise((_, reject) => setTimeout(() => reject(new Error('the launcher did not end within 15 s')), 15_000)),
    ]);
    assert.equal(signal, null, `ended by ${signal}\n${launcherLog()}`);
    assert.equal(code, 0, launcherLog());
    assert.doesNotMatch(launcherLog(), /Aborted|Segmentation|bad_alloc|malloc|terminate called|AddressSanitizer/);
  } catch (e) {
    e.message += `\nlauncher output:\n${launcherLog()}`;
    throw e;
  } finally {
    launcher.kill('SIGKILL');
    await vr.kill();
    await fs.rm(home, { recursive: true, force: true });
  }
});
