// The pieces one scenario runs against: the built UI served by quorix-headless
// with a machine of its own (temporary APPDATA), the dev API server, Chromium.

import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import fs from 'node:fs/promises';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';
import { CHROMIUM, DEV_SERVER_MAIN, HEADLESS_BIN, LAUNCHER_DIR, SIM_BIN } from './paths.js';
import { startWithReadyLine } from './processes.js';

const run = promisify(execFile);

export async function tempDir(prefix) {
  return fs.mkdtemp(path.join(os.tmpdir(), `quorix-e2e-${prefix}-`));
}

/**
 * The UI placed for an API origin into a folder of its own. The build itself is shared
 * by every suite of the run (apps/launcher/scripts/place-ui.mjs keeps it while the sources
 * are unchanged).
 */
export async function buildUi(apiOrigin) {
  if (!existsSync(path.join(LAUNCHER_DIR, 'node_modules', '.bin', 'vite'))) {
    throw new Error(`apps/launcher has no node_modules: run "npm ci" in ${LAUNCHER_DIR}`);
  }
  const outDir = await tempDir('ui');
  await run(process.execPath, [
    path.join(LAUNCHER_DIR, 'scripts', 'place-ui.mjs'),
    ...['--origin', apiOrigin, '--software-base', `${apiOrigin}/files/vendor`, '--out', outDir],
  ], {
    cwd: LAUNCHER_DIR,
    maxBuffer: 16 * 1024 * 1024,
  });
  return outDir;
}

/**
 * quorix-headless serving `staticDir`, with APPDATA, LOCALAPPDATA and HOME in a fresh
 * folder and the sim stand-ins first on PATH; `env` adds to its environment.
 */
export async function startHeadless(staticDir, env = {}) {
  if (!existsSync(HEADLESS_BIN)) throw new Error(`${HEADLESS_BIN} is missing: build it with "cmake -S . -B build && cmake --build build"`);
  const home = await tempDir('machine');
  const appData = path.join(home, 'AppData', 'Roaming');
  const localAppData = path.join(home, 'AppData', 'Local');
  await fs.mkdir(appData, { recursive: true });
  await fs.mkdir(localAppData, { recursive: true });
  const proc = startWithReadyLine(HEADLESS_BIN, ['--port', '0', '--static', staticDir], {
    env: {
      ...process.env,
      HOME: home,
      APPDATA: appData,
      LOCALAPPDATA: localAppData,
      PATH: `${SIM_BIN}${path.delimiter}${process.env.PATH ?? ''}`,
      ...env,
    },
    marker: 'QUORIX_HEADLESS_READY',
  });
  const ready = await proc.ready;
  return {
    ...ready,
    home,
    origin: `http://127.0.0.1:${ready.port}`,
    dataDir: path.join(appData, 'Quorix'),
    gamesDir: path.join(localAppData, 'Quorix', 'Games'),
    stop: () => proc.stop(),
    remove: () => fs.rm(home, { recursive: true, force: true }),
  };
}

/** The dev API server on a given port, seeded, with its test routes; `args` adds options. */
export async function startDevServer({ port, dbFile, uiOrigin, args = [] }) {
  const proc = startWithReadyLine(
    process.execPath,
    [DEV_SERVER_MAIN, '--port', String(port), '--db', dbFile, '--ui-origin', uiOrigin, '--seed', '--test-hooks', ...args],
    { env: { ...process.env }, marker: 'DEV_SERVER_READY' },
  );
  const ready = await proc.ready;
  return { ...ready, stop: () => proc.stop() };
}

export function launchChromium() {
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      '--no-sandbox',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}
