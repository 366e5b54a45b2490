// The desktop window on a private X display with a window manager, driven as an operator
// would: the pointer and the keyboard through xdotool, screenshots of the whole screen.

import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { startDisplay } from './display.js';
import { ARTIFACTS_DIR, REPO_ROOT, SIM_BIN } from './paths.js';
import { exists } from './scenario.js';

const run = promisify(execFile);
export const LAUNCHER_BIN = path.join(process.env.QUORIX_BUILD_DIR ?? path.join(REPO_ROOT, 'build'), 'quorix-launcher');

export async function until(check, what, timeoutMs = 20_000) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await check()) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  assert.fail(`timed out waiting for ${what}`);
}

/** Xvfb at 1920x1080 with openbox, and the tools that act on it. */
export async function startDesktop() {
  const { proc: xvfb, display } = await startDisplay();
  const wm = spawn('openbox', ['--sm-disable'], { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  const x = (args) => run(args[0], args.slice(1), { env: { ...process.env, DISPLAY: display } });
  return {
    display,
    x,
    stop() {
      wm.kill();
      xvfb.kill();
    },
    async screenshot(file) {
      const target = path.join(ARTIFACTS_DIR, file);
      await x(['import', '-window', 'root', target]);
      return target;
    },
    /**
     * Screenshots taken until `ready(pixel)` accepts one, for `limitMs` at most: a web view
     * repaints some time after its window was moved or resized, later still on a busy machine.
     * `pixel(x, y)` gives the colour there as [red, green, blue].
     */
    async screenshotWhen(file, ready, what, limitMs = 30_000) {
      const target = path.join(ARTIFACTS_DIR, file);
      const pixel = async (px, py) => {
        const { stdout } = await run('convert', [target, '-format', `%[fx:int(255*p{${px},${py}}.r)],%[fx:int(255*p{${px},${py}}.g)],%[fx:int(255*p{${px},${py}}.b)]`, 'info:']);
        return stdout.trim().split(',').map(Number);
      };
      await until(async () => {
        await x(['import', '-window', 'root', target]);
        return ready(pixel);
      }, what, limitMs);
      return target;
    },
    /**
     * quorix-launcher on this display serving `uiDir`, with APPDATA and LOCALAPPDATA under
     * `home` and the stand-ins first on PATH; `env` adds to its environment. `log()` gives the
     * end of its standard error.
     */
    launch(home, uiDir, env = {}) {
      const proc = spawn(LAUNCHER_BIN, [], {
        env: {
          ...process.env,
          DISPLAY: display,
          HOME: home,
          APPDATA: path.join(home, 'AppData', 'Roaming'),
          LOCALAPPDATA: path.join(home, 'AppData', 'Local'),
          QUORIX_UI_DIR: uiDir,
          PATH: `${SIM_BIN}${path.delimiter}${process.env.PATH ?? ''}`,
          ...env,
        },
        stdio: ['ignore', 'ignore', 'pipe'],
      });
      let log = '';
      proc.stderr.on('data', (d) => {
        log = (log + d).slice(-4000);
      });
      return { proc, log: () => log };
    },
    /** The visible window titled exactly "Quorix", once there is one. */
    async mainWindow() {
      let window = '';
      await until(async () => {
        window = (await x(['xdotool', 'search', '--onlyvisible', '--name', '^Quorix$']).catch(() => ({ stdout: '' }))).stdout.trim();
        return window !== '';
      }, 'the main window');
      return window;
    },
    /** The window's place and size on the screen: { x, y, width, height }. */
    async geometry(window) {
      const { stdout } = await x(['xdotool', 'getwindowgeometry', '--shell', window]);
      const v = Object.fromEntries(stdout.trim().split('\n').map((l) => l.split('=')));
      return { x: Number(v.X), y: Number(v.Y), width: Number(v.WIDTH), height: Number(v.HEIGHT) };
    },
    /**
     * Signs the account in on the sign-in page of a 1280x800 window, until the session is
     * cached in `sessionFile`.
     */
    async signIn(window, account, sessionFile) {
      // The e-mail field, in the middle of the sign-in card (with the language switch below it).
      // Keys typed before the form has rendered are lost (a busy machine renders it late), so
      // each try replaces both fields' text, and a try that signs no one in is made again.
      const attempt = async () => {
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
      for (let tries = 1; ; tries++) {
        await attempt();
        try {
          await until(() => exists(sessionFile), 'the signed-in session');
          return;
        } catch (e) {
          if (tries === 3) throw e;
        }
      }
    },
  };
}
