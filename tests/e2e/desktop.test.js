// The desktop window: quorix-launcher (GTK + WebKitGTK) with the built UI on a private
// X display with a window manager, signing in against a fresh dev API server by typing
// into the page as an operator would.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';
import { ARTIFACTS_DIR, REPO_ROOT, SIM_BIN } from './lib/paths.js';
import { startDisplay } from './lib/display.js';
import { freePort } from './lib/processes.js';
import { exists } from './lib/scenario.js';
import { buildUi, startDevServer, tempDir } from './lib/stack.js';

const run = promisify(execFile);
const LAUNCHER_BIN = path.join(process.env.QUORIX_BUILD_DIR ?? path.join(REPO_ROOT, 'build'), 'quorix-launcher');

let display;
let xvfb;
let wm;
let uiDir;
let apiPort;

async function until(check, what, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

const x = (args) => run(args[0], args.slice(1), { env: { ...process.env, DISPLAY: display } });

before(async () => {
  ({ proc: xvfb, display } = await startDisplay());
  wm = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  apiPort = await freePort();
  uiDir = await buildUi(`http://127.0.0.1:${apiPort}`);
  await fs.mkdir(ARTIFACTS_DIR, { recursive: true });
});

after(async () => {
  wm?.kill();
  xvfb?.kill();
  if (uiDir) await fs.rm(uiDir, { recursive: true, force: true });
});

test('the desktop window opens at 1280x800 and signs in against the API server', async () => {
  const home = await tempDir('desktop');
  const appData = path.join(home, 'AppData', 'Roaming');
  const localAppData = path.join(home, 'AppData', 'Local');
  await fs.mkdir(appData, { recursive: true });
  const api = await startDevServer({ port: apiPort, dbFile: path.join(home, 'api.sqlite'), uiOrigin: 'app://localhost' });
  const launcher = spawn(LAUNCHER_BIN, [], {
    env: {
      ...process.env,
      DISPLAY: display,
      HOME: home,
      APPDATA: appData,
      LOCALAPPDATA: localAppData,
      QUORIX_UI_DIR: uiDir,
      PATH: `${SIM_BIN}${path.delimiter}${process.env.PATH ?? ''}`,
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let launcherLog = '';
  launcher.stderr.on('data', (d) => {
    launcherLog = (launcherLog + d).slice(-4000);
  });
  const dataFile = (f) => path.join(appData, 'Quorix', f);
  try {
    let window = '';
    await until(async () => {
      window = (await x(['xdotool', 'search', '--onlyvisible', '--name', '^Quorix$']).catch(() => ({ stdout: '' }))).stdout.trim();
      return window !== '';
    }, 'the main window');
    const { stdout: geometry } = await x(['xdotool', 'getwindowgeometry', window]);
    assert.match(geometry, /Geometry: 1280x800/);

    await until(() => launcherLog.includes('[Quorix] interface chargée : app://localhost/index.html'), 'the page to load');
    await new Promise((r) => setTimeout(r, 1500));
    await screenshot('desktop-login.png');

    const account = api.demo.accounts.find((a) => a.role === 'owner');
    // The e-mail field, in the middle of the sign-in card (with the language switch below it).
    // Keys typed before the form has rendered are lost (a busy machine renders it late), so
    // each try replaces both fields' text, and a try that signs no one in is made again.
    const signIn = async () => {
      await x(['xdotool', 'mousemove', '--window', window, '--sync', '640', '388']);
      await x(['xdotool', 'click', '1']);
      await new Promise((r) => setTimeout(r, 300));
      // One stream of key events per field keeps their order.
      await x(['xdotool', 'key', 'ctrl+a']);
      await x(['xdotool', 'type', '--delay', '40', account.email]);
      await x(['xdotool', 'key', '--delay', '40', 'Tab', 'ctrl+a']);
      await x(['xdotool', 'type', '--delay', '40', account.password]);
      await x(['xdotool', 'key', '--delay', '40', 'Return']);
    };
    // A signed-in page caches its session and registers the machine.
    for (let attempt = 1; ; attempt++) {
      await signIn();
      try {
        await until(() => exists(dataFile('session_cache.bin')), 'the signed-in session');
        break;
      } catch (e) {
        if (attempt === 3) throw e;
      }
    }
    await until(() => exists(dataFile('machine_token.txt')), 'the machine registration');
    const cached = await fs.readFile(dataFile('session_cache.bin'), 'utf8');
    assert.match(cached, new RegExp(account.email.replace(/[.]/g, '\\.')));
    await new Promise((r) => setTimeout(r, 1500));
    await screenshot('desktop-signed-in.png');
  } catch (e) {
    await screenshot('failure-desktop.png').catch(() => {});
    e.message += `\nlauncher output:\n${launcherLog}`;
    throw e;
  } finally {
    launcher.kill();
    await api.stop();
    await fs.rm(home, { recursive: true, force: true });
  }
});

async function screenshot(file) {
  const target = path.join(ARTIFACTS_DIR, file);
  await x(['import', '-window', 'root', target]);
  return target;
}
