// One scenario: a fresh machine (headless host), or several, a fresh API server on the port
// the UI was built for, and a fresh browser context. On failure the page is kept as a
// screenshot.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, before } from 'node:test';
import { ARTIFACTS_DIR } from './paths.js';
import { freePort } from './processes.js';
import { buildUi, launchChromium, startDevServer, startHeadless, tempDir } from './stack.js';

const UI_TIMEOUT = 15_000;

/**
 * @param {{ apiPort: number, uiDir: string, browser: import('playwright-core').Browser }} run
 * @returns {(name: string, body: (env: any) => Promise<void>, options?: { machines?: number, env?: Record<string, string>, apiArgs?: string[] }) => Promise<void>}
 */
export function scenarioRunner(run) {
  // `env` is added to each machine's environment, and so to the programs it starts;
  // `apiArgs` to the API server's options.
  return async function scenario(name, body, { machines = 1, env: machineEnv = {}, apiArgs = [] } = {}) {
    // Each machine keeps its own sign-in (machine token, cached session), as venue PCs do.
    const hosts = [];
    for (let i = 0; i < machines; i++) hosts.push(await startHeadless(run.uiDir, machineEnv));
    const host = hosts[0];
    const uiOrigin = hosts.map((h) => h.origin).join(',');
    const dbDir = await tempDir('db');
    const dbFile = path.join(dbDir, 'api.sqlite');
    let api = await startDevServer({ port: run.apiPort, dbFile, uiOrigin, args: apiArgs });
    const pageErrors = [];
    const contexts = [];
    /** A browser of its own (cookies, storage), whose page errors fail the scenario too. */
    const openBrowser = async () => {
      const context = await run.browser.newContext({ locale: 'en-US', viewport: { width: 1280, height: 800 } });
      contexts.push(context);
      context.setDefaultTimeout(UI_TIMEOUT);
      const page = await context.newPage();
      page.on('pageerror', (e) => pageErrors.push(e.message));
      // Refused requests (wrong password, server stopped) are expected; anything else, such as
      // a Content-Security-Policy refusal, is not.
      page.on('console', (m) => {
        if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) pageErrors.push(m.text());
      });
      return { context, page };
    };
    const { context, page } = await openBrowser();
    const env = {
      host,
      /** Every machine of the scenario, the first being `host`. */
      machines: hosts,
      page,
      context,
      openBrowser,
      get api() {
        return api;
      },
      /** The launcher's address (with its token) in a given language, on `host` unless another machine is given. */
      url: (lng, on = host) => `${on.url}&lng=${lng}`,
      async stopApi() {
        await api.stop();
      },
      async restartApi() {
        api = await startDevServer({ port: run.apiPort, dbFile, uiOrigin, args: apiArgs });
      },
      dataFile: (file) => path.join(host.dataDir, file),
      /** A file in a game's folder on this machine. */
      gameFile: (gameId, ...parts) => path.join(host.gamesDir, gameId, ...parts),
      /** Screenshot once the entrance and fade animations have settled. */
      async shot(file, target = page) {
        await target.waitForFunction(() =>
          [...document.querySelectorAll('.auth-card, .form-error, .dialog, .dialog-backdrop')].every((e) => {
            const style = getComputedStyle(e);
            return style.opacity === '1' && (style.transform === 'none' || style.transform === 'matrix(1, 0, 0, 1, 0, 0)');
          }),
        );
        await target.screenshot({ path: path.join(ARTIFACTS_DIR, file) });
      },
    };
    try {
      await body(env);
      assert.deepEqual(pageErrors, [], 'the page threw');
    } catch (e) {
      await page.screenshot({ path: path.join(ARTIFACTS_DIR, `failure-${name}.png`) }).catch(() => {});
      throw e;
    } finally {
      for (const c of contexts) await c.close();
      await api.stop();
      for (const h of hosts) {
        await h.stop();
        await h.remove();
      }
      await fs.rm(dbDir, { recursive: true, force: true });
    }
  };
}

/**
 * What the scenarios of one suite share, set up by the suite's before hook and ended by
 * its after hook: a free port for the API server, the UI built for that origin, Chromium.
 * @returns {(name: string, body: (env: any) => Promise<void>, options?: { machines?: number, env?: Record<string, string>, apiArgs?: string[] }) => Promise<void>}
 */
export function suiteScenarios() {
  let scenario;
  let uiDir;
  let browser;
  before(async () => {
    const apiPort = await freePort();
    uiDir = await buildUi(`http://127.0.0.1:${apiPort}`);
    browser = await launchChromium();
    scenario = scenarioRunner({ apiPort, uiDir, browser });
    await fs.mkdir(ARTIFACTS_DIR, { recursive: true });
  });
  after(async () => {
    await browser?.close();
    if (uiDir) await fs.rm(uiDir, { recursive: true, force: true });
  });
  return (name, body, options) => scenario(name, body, options);
}

export async function expectPath(page, pathname) {
  await page.waitForURL((u) => u.pathname === pathname, { timeout: UI_TIMEOUT });
}

export async function exists(file) {
  return fs.access(file).then(
    () => true,
    () => false,
  );
}

/** Signs in as the demo organization's owner, in English, from the login page. */
export async function signInAsOwner({ page, url, api }) {
  const owner = api.demo.accounts.find((a) => a.role === 'owner');
  await page.goto(url('en'));
  await expectPath(page, '/login');
  await page.getByLabel('Email', { exact: true }).fill(owner.email);
  await page.getByLabel('Password', { exact: true }).fill(owner.password);
  await page.getByRole('button', { name: 'Log in', exact: true }).click();
  await expectPath(page, '/');
}
