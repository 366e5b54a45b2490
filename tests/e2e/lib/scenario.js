// One scenario: a fresh machine (headless host), a fresh API server on the port the UI
// was built for, and a fresh browser context. On failure the page is kept as a screenshot.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { ARTIFACTS_DIR } from './paths.js';
import { startDevServer, startHeadless, tempDir } from './stack.js';

const UI_TIMEOUT = 15_000;

/**
 * @param {{ apiPort: number, uiDir: string, browser: import('playwright-core').Browser }} run
 * @returns {(name: string, body: (env: any) => Promise<void>) => Promise<void>}
 */
export function scenarioRunner(run) {
  return async function scenario(name, body) {
    const host = await startHeadless(run.uiDir);
    const dbDir = await tempDir('db');
    const dbFile = path.join(dbDir, 'api.sqlite');
    let api = await startDevServer({ port: run.apiPort, dbFile, uiOrigin: host.origin });
    const context = await run.browser.newContext({ locale: 'en-US', viewport: { width: 1280, height: 800 } });
    context.setDefaultTimeout(UI_TIMEOUT);
    const page = await context.newPage();
    const pageErrors = [];
    page.on('pageerror', (e) => pageErrors.push(e.message));
    // Refused requests (wrong password, server stopped) are expected; anything else, such as
    // a Content-Security-Policy refusal, is not.
    page.on('console', (m) => {
      if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) pageErrors.push(m.text());
    });
    const env = {
      host,
      page,
      context,
      get api() {
        return api;
      },
      /** The launcher's address (with its token) in a given language. */
      url: (lng) => `${host.url}&lng=${lng}`,
      async stopApi() {
        await api.stop();
      },
      async restartApi() {
        api = await startDevServer({ port: run.apiPort, dbFile, uiOrigin: host.origin });
      },
      dataFile: (file) => path.join(host.dataDir, file),
      /** A file in a game's folder on this machine. */
      gameFile: (gameId, ...parts) => path.join(host.gamesDir, gameId, ...parts),
      /** Screenshot once the entrance and fade animations have settled. */
      async shot(file) {
        await page.waitForFunction(() =>
          [...document.querySelectorAll('.auth-card, .form-error, .dialog, .dialog-backdrop')].every((e) => {
            const style = getComputedStyle(e);
            return style.opacity === '1' && (style.transform === 'none' || style.transform === 'matrix(1, 0, 0, 1, 0, 0)');
          }),
        );
        await page.screenshot({ path: path.join(ARTIFACTS_DIR, file) });
      },
    };
    try {
      await body(env);
      assert.deepEqual(pageErrors, [], 'the page threw');
    } catch (e) {
      await page.screenshot({ path: path.join(ARTIFACTS_DIR, `failure-${name}.png`) }).catch(() => {});
      throw e;
    } finally {
      await context.close();
      await api.stop();
      await host.stop();
      await host.remove();
      await fs.rm(dbDir, { recursive: true, force: true });
    }
  };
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
