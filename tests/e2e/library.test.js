// The Library page from the operator's side: the built UI in Chromium, served by
// quorix-headless with a machine of its own, against the seeded dev API server.
// Installs, launches and removals act on the machine's real games folder.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { describe, test } from 'node:test';
import { fakeShellScript } from '../../apps/launcher/src/testing/fakeShell.js';
import { exists, expectPath, suiteScenarios } from './lib/scenario.js';

const INSTALL_TIMEOUT = 30_000;
// The demo server's release notes of Neon Rally 1.1.0.
const NEON_RALLY_1_1_NOTES = 'Night circuit added.\nSmoother camera in tight turns.';
// Release notes that would run script if the page ever read them as HTML.
const HOSTILE_NOTES = 'Faster loading.\n<img src=x onerror="window.__pwned=1"><b>Not bold</b>';
const RECORD_MEMBERS = ['game_id', 'name', 'version', 'launch_exe', 'cover_url'];

const scenario = suiteScenarios();

const TEXTS = {
  en: { email: 'Email', password: 'Password', login: 'Log in', title: 'My Library' },
  fr: { email: 'Email', password: 'Mot de passe', login: 'Se connecter', title: 'Ma Bibliothèque' },
};

/** Signs the demo owner in and waits for the library's cards. */
async function openLibrary({ page, url, api }, lng = 'en') {
  const owner = api.demo.accounts.find((a) => a.role === 'owner');
  const text = TEXTS[lng];
  await page.goto(url(lng));
  await expectPath(page, '/login');
  await page.getByLabel(text.email, { exact: true }).fill(owner.email);
  await page.getByLabel(text.password, { exact: true }).fill(owner.password);
  await page.getByRole('button', { name: text.login, exact: true }).click();
  await expectPath(page, '/');
  await page.getByRole('heading', { name: text.title }).waitFor();
}

const card = (page, name) => page.getByRole('article', { name, exact: true });

/** The card's main action button, once it is usable. */
async function action(page, name, label, timeout) {
  const button = card(page, name).getByRole('button', { name: label, exact: true });
  await button.and(page.locator(':enabled')).waitFor({ timeout });
  return button;
}

async function badge(page, name) {
  return card(page, name).locator('.version-badge').innerText();
}

async function waitForBadge(page, name, text, timeout = INSTALL_TIMEOUT) {
  const exactly = new RegExp(`^${text.replace(/[.]/g, '\\.')}$`);
  await card(page, name).locator('.version-badge').filter({ hasText: exactly }).waitFor({ timeout });
}

async function readRecord(gameFile, gameId) {
  const text = await fs.readFile(gameFile(gameId, 'game.json'), 'utf8');
  return JSON.parse(text);
}

async function devHook(api, method, path, body) {
  const res = await fetch(`${api.url}${path}`, { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  assert.ok(res.ok, `${method} ${path}: ${res.status} ${await res.text()}`);
}

// Castle Escape VR 2.1.0 installed, 2.0.1 chosen.
const DOWNGRADE_TEXTS = {
  en: {
    title: 'Install the older version v2.0.1?',
    description: 'Version v2.1.0 is installed. It will be replaced by v2.0.1, an older version.',
    notes: 'Release notes',
  },
  fr: {
    title: "Installer l'ancienne version v2.0.1 ?",
    description: 'La version v2.1.0 est installée. Elle sera remplacée par la v2.0.1, une version plus ancienne.',
    notes: 'Notes de version',
  },
};

/** The downgrade confirmation, once it shows its texts and the chosen version's notes as plain text. */
async function downgradeDialog(page, texts) {
  const dialog = page.getByRole('alertdialog', { name: texts.title });
  await dialog.getByText(texts.description).waitFor();
  assert.equal(await dialog.getByRole('region', { name: texts.notes }).locator('.release-notes-text').innerText(), HOSTILE_NOTES);
  return dialog;
}

/** The marker a demo game writes when started, once complete (its working folder comes after its identity). */
async function waitForMarker(file, timeout = 10_000) {
  const end = Date.now() + timeout;
  for (;;) {
    const text = await fs.readFile(file, 'utf8').catch(() => '');
    if (text.includes('\ncwd=')) return text;
    if (Date.now() > end) throw new Error(`${file} was not written: ${JSON.stringify(text)}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

describe('library', () => {
  test('the catalogue, an install with its progress, and Play', async () => {
    await scenario('library-install', async (env) => {
      const { page, api, gameFile, shot } = env;
      await openLibrary(env);
      const names = ['Neon Rally', 'Orbit Painter', 'Castle Escape VR'];
      for (const name of names) await action(page, name, 'Install');
      assert.deepEqual(await page.getByRole('article').evaluateAll((cards) => cards.map((c) => c.getAttribute('aria-label'))), names);
      assert.equal(await badge(page, 'Orbit Painter'), 'v1.10.0');
      await shot('library-en.png');

      // About 20 slices, 60 ms apart: the bar has time to move.
      await devHook(api, 'PUT', '/dev/games/neon-rally/versions/1.1.0/throttle', { chunk_bytes: 128, interval_ms: 60 });
      await page.evaluate(() => {
        const seen = (window.__progressSeen = []);
        const watch = () => {
          const bar = document.querySelector('[data-testid="game-neon-rally"] [role="progressbar"]');
          const value = bar?.getAttribute('aria-valuenow');
          if (value !== undefined && value !== null && seen.at(-1) !== value) seen.push(value);
          requestAnimationFrame(watch);
        };
        watch();
      });
      await (await action(page, 'Neon Rally', 'Install')).click();
      await card(page, 'Neon Rally').getByRole('progressbar').waitFor();
      await card(page, 'Neon Rally').getByText(/^Downloading\.\.\. \d+%$/).first().waitFor();
      await shot('library-downloading.png');
      await action(page, 'Neon Rally', 'Play', INSTALL_TIMEOUT);
      const seen = (await page.evaluate(() => window.__progressSeen)).map(Number);
      assert.ok(seen.filter((v) => v > 0 && v < 100).length >= 2, `progress values drawn: ${seen.join(', ')}`);
      assert.deepEqual([...seen].sort((a, b) => a - b), seen, 'progress only moves forward');
      assert.equal(await badge(page, 'Neon Rally'), 'v1.1.0');

      const record = await readRecord(gameFile, 'neon-rally');
      assert.deepEqual(Object.keys(record), RECORD_MEMBERS);
      assert.deepEqual(record, {
        game_id: 'neon-rally',
        name: 'Neon Rally',
        version: '1.1.0',
        launch_exe: 'bin/start.sh',
        cover_url: `${api.url}/files/games/neon-rally/cover.svg`,
      });
      await shot('library-installed.png');

      await (await action(page, 'Neon Rally', 'Play')).click();
      const marker = await waitForMarker(gameFile('neon-rally', 'launch-marker.txt'));
      assert.match(marker, /^game=neon-rally\nname=Neon Rally\nversion=1\.1\.0\n/);
    });
  });

  test('an update from the server, an older version from the menu, and Uninstall', async () => {
    await scenario('library-versions', async (env) => {
      const { page, api, gameFile, shot } = env;
      await openLibrary(env);
      await (await action(page, 'Neon Rally', 'Install')).click();
      await action(page, 'Neon Rally', 'Play', INSTALL_TIMEOUT);

      await devHook(api, 'POST', '/dev/games/neon-rally/versions', { version: '1.2.0' });
      await page.getByRole('button', { name: 'Refresh' }).click();
      await waitForBadge(page, 'Neon Rally', 'v1.1.0 → v1.2.0');
      const update = await action(page, 'Neon Rally', 'Update');
      await card(page, 'Neon Rally').hover();
      await shot('library-update.png');
      await update.click();
      await waitForBadge(page, 'Neon Rally', 'v1.2.0');
      await action(page, 'Neon Rally', 'Play');
      assert.equal((await readRecord(gameFile, 'neon-rally')).version, '1.2.0');
      assert.match(await fs.readFile(gameFile('neon-rally', 'game-info.txt'), 'utf8'), /version=1\.2\.0/);

      await card(page, 'Neon Rally').getByRole('button', { name: 'Choose a version' }).click();
      const menu = page.getByRole('menu', { name: 'Choose a version' });
      await menu.getByRole('menuitem').first().waitFor();
      assert.deepEqual(await menu.getByRole('menuitem').allInnerTexts(), ['v1.0.0', `v1.1.0\n${NEON_RALLY_1_1_NOTES}`, 'v1.2.0\nLatest']);
      assert.equal(await menu.locator('[aria-current="true"]').innerText(), 'v1.2.0\nLatest');
      await shot('library-version-menu.png');
      await menu.getByRole('menuitem', { name: 'v1.0.0' }).click();
      // An older version than the installed one is installed only once confirmed.
      await page.getByRole('alertdialog', { name: 'Install the older version v1.0.0?' }).getByRole('button', { name: 'Install v1.0.0' }).click();
      await waitForBadge(page, 'Neon Rally', 'v1.0.0 → v1.2.0');
      await action(page, 'Neon Rally', 'Update');
      assert.equal((await readRecord(gameFile, 'neon-rally')).version, '1.0.0');
      assert.match(await fs.readFile(gameFile('neon-rally', 'game-info.txt'), 'utf8'), /version=1\.0\.0/);
      // The older version stays playable while the server offers a newer one.
      await card(page, 'Neon Rally').getByRole('button', { name: 'Play the installed v1.0.0' }).click();
      assert.match(await waitForMarker(gameFile('neon-rally', 'launch-marker.txt')), /\nversion=1\.0\.0\n/);

      const dialog = page.getByRole('alertdialog', { name: 'Uninstall "Neon Rally"?' });
      await card(page, 'Neon Rally').getByRole('button', { name: 'Uninstall' }).click();
      await dialog.getByText('Game files will be deleted from your disk. This action is irreversible.').waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.ok(await exists(gameFile('neon-rally')), 'cancelling keeps the game');

      await card(page, 'Neon Rally').getByRole('button', { name: 'Uninstall' }).click();
      await shot('library-uninstall-confirm.png');
      await dialog.getByRole('button', { name: 'Uninstall' }).click();
      await action(page, 'Neon Rally', 'Install');
      assert.equal(await exists(gameFile('neon-rally')), false, 'the game folder is gone');
      assert.equal(await badge(page, 'Neon Rally'), 'v1.2.0');
    });
  });

  test('the version menu by keyboard, a downgrade asks first, release notes as plain text, in both languages', async () => {
    await scenario('library-version-keys', async (env) => {
      const { page, api, host, gameFile, shot } = env;
      await page.addInitScript({
        content: fakeShellScript((install, { token, notes }) => {
          install({
            host: { token, events: true },
            updater: { check: async () => ({ version: '1.4.0', notes }), downloadAndInstall: async () => undefined },
          });
        }, { token: host.token, notes: HOSTILE_NOTES }),
      });
      await devHook(api, 'POST', '/dev/games/castle-escape/versions', { version: '2.0.1', notes: HOSTILE_NOTES, make_current: false });
      await openLibrary(env, 'en');
      await (await action(page, 'Castle Escape VR', 'Install')).click();
      await action(page, 'Castle Escape VR', 'Play', INSTALL_TIMEOUT);

      // Keyboard only: Tab to the menu button, open it, move, close with Escape, open again and choose.
      const button = card(page, 'Castle Escape VR').getByRole('button', { name: 'Choose a version' });
      await button.focus();
      await page.keyboard.press('Enter');
      const menu = page.getByRole('menu', { name: 'Choose a version' });
      const focused = () => page.evaluate(() => document.activeElement?.querySelector('.version-line')?.innerText ?? null);
      await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menuitem');
      assert.equal(await focused(), 'v2.0.0');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), 'v2.1.0\nLatest');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), 'v2.0.1');
      await page.keyboard.press('ArrowDown');
      assert.equal(await focused(), 'v2.0.0', 'the arrows wrap');
      await page.keyboard.press('Escape');
      await menu.waitFor({ state: 'detached' });
      assert.equal(await button.evaluate((b) => b === document.activeElement), true, 'Escape gives the focus back to the button');
      assert.equal(await button.getAttribute('aria-expanded'), 'false');

      await page.keyboard.press('ArrowUp');
      await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menuitem');
      assert.equal(await focused(), 'v2.0.1');
      const entry = menu.getByRole('menuitem', { name: 'v2.0.1' });
      assert.equal(await entry.getAttribute('aria-describedby') !== null, true, 'the notes describe the entry');
      await shot('library-version-notes-en.png');
      await page.keyboard.press('Enter');

      // 2.0.1 is older than the installed 2.1.0: nothing happens before the operator confirms.
      const confirm = await downgradeDialog(page, DOWNGRADE_TEXTS.en);
      await shot('library-downgrade-en.png');
      await page.keyboard.press('Escape');
      await confirm.waitFor({ state: 'detached' });
      assert.equal((await readRecord(gameFile, 'castle-escape')).version, '2.1.0', 'cancelled: the installed version stays');

      await button.click();
      await menu.getByRole('menuitem', { name: 'v2.0.1' }).click();
      await confirm.getByRole('button', { name: 'Install v2.0.1' }).click();
      await waitForBadge(page, 'Castle Escape VR', 'v2.0.1 → v2.1.0');
      assert.equal((await readRecord(gameFile, 'castle-escape')).version, '2.0.1');

      // A newer version than the installed one needs no confirmation.
      await button.click();
      await menu.getByRole('menuitem', { name: 'v2.1.0 Latest' }).click();
      await action(page, 'Castle Escape VR', 'Play', INSTALL_TIMEOUT);
      await waitForBadge(page, 'Castle Escape VR', 'v2.1.0');
      assert.equal((await readRecord(gameFile, 'castle-escape')).version, '2.1.0');

      // The launcher's own update: its notes in the banner and on the Settings page, as text.
      const notesButton = page.getByRole('button', { name: 'Notes de version', exact: true });
      await notesButton.click({ timeout: 10_000 });
      const bannerNotes = page.getByRole('region', { name: 'Notes de version v1.4.0' });
      assert.equal(await bannerNotes.locator('.release-notes-text').innerText(), HOSTILE_NOTES);
      await shot('update-notes.png');
      await page.getByRole('link', { name: 'Settings', exact: true }).click();
      await expectPath(page, '/settings');
      const updates = page.locator('.setting').filter({ has: page.getByTestId('update-status') });
      assert.equal(await updates.getByRole('region', { name: 'Notes de version v1.4.0' }).locator('.release-notes-text').innerText(), HOSTILE_NOTES);
      await shot('settings-update-notes.png');

      // The same in French.
      await page.getByLabel('Language').selectOption('fr');
      await page.getByRole('link', { name: 'Ma Bibliothèque', exact: true }).click();
      await expectPath(page, '/');
      const frButton = card(page, 'Castle Escape VR').getByRole('button', { name: 'Choisir une version' });
      await frButton.focus();
      await page.keyboard.press('ArrowDown');
      await page.waitForFunction(() => document.activeElement?.getAttribute('role') === 'menuitem');
      await page.keyboard.press('End');
      assert.equal(await focused(), 'v2.0.1');
      await shot('library-version-notes-fr.png');
      await page.keyboard.press('Enter');
      const frConfirm = await downgradeDialog(page, DOWNGRADE_TEXTS.fr);
      await shot('library-downgrade-fr.png');
      await frConfirm.getByRole('button', { name: 'Annuler' }).click();
      await frConfirm.waitFor({ state: 'detached' });

      assert.equal(await page.evaluate(() => window.__pwned), undefined, 'no note ran as markup');
      assert.equal(await page.locator('.release-notes img, .release-notes b, .version-notes img, .version-notes b').count(), 0);
    });
  });

  test('a hundred games: search, the installed and updatable filters and sorting keep the page usable', async (t) => {
    await scenario('library-100', async (env) => {
      const { page, api, gameFile, shot } = env;
      const cards = page.getByRole('article');
      const names = () => cards.evaluateAll((all) => all.map((c) => c.getAttribute('aria-label')));
      const owner = api.demo.accounts.find((a) => a.role === 'owner');
      await page.goto(env.url('en'));
      await expectPath(page, '/login');
      await page.getByLabel('Email', { exact: true }).fill(owner.email);
      await page.getByLabel('Password', { exact: true }).fill(owner.password);
      // From the sign-in to a grid of 100 cards whose statuses are all known.
      const signedIn = Date.now();
      await page.getByRole('button', { name: 'Log in', exact: true }).click();
      await page.waitForFunction(() => {
        const all = document.querySelectorAll('article.game-card');
        return all.length === 100 && [...all].every((c) => c.getAttribute('data-status') !== 'checking');
      }, null, { timeout: 60_000 });
      const gridMs = Date.now() - signedIn;
      await page.getByText('100 of 100 games').waitFor();
      const catalogue = await names();
      assert.equal(new Set(catalogue).size, 100);

      // Search ignores case and accents; the expected cards come from the page's own list.
      const fold = (text) => text.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase();
      const search = page.getByRole('searchbox', { name: 'Search a game' });
      const typed = Date.now();
      await search.fill('ECRAN fant');
      const wanted = catalogue.filter((n) => fold(n).includes('ecran') && fold(n).includes('fant'));
      assert.ok(wanted.length > 0 && wanted.length < 100, `the search finds some games: ${wanted.length}`);
      await page.getByText(`${wanted.length} of 100 games`).waitFor();
      const searchMs = Date.now() - typed;
      assert.deepEqual(await names(), wanted);
      await search.fill('no such game at all');
      await page.getByText('No game matches this search.').waitFor();
      await search.fill('');
      await page.getByText('100 of 100 games').waitFor();

      // Two installs, one of which then gets an update.
      const first = wanted[0];
      for (const name of ['Neon Rally', first]) await (await action(page, name, 'Install')).click();
      for (const name of ['Neon Rally', first]) await action(page, name, 'Play', INSTALL_TIMEOUT);
      await devHook(api, 'POST', '/dev/games/neon-rally/versions', { version: '1.2.0' });
      const refreshed = Date.now();
      await page.getByRole('button', { name: 'Refresh' }).click();
      await waitForBadge(page, 'Neon Rally', 'v1.1.0 → v1.2.0');
      await page.getByRole('button', { name: 'Refresh' }).and(page.locator(':enabled')).waitFor({ timeout: 60_000 });
      const refreshMs = Date.now() - refreshed;

      const filters = page.getByRole('group', { name: 'Show' });
      await filters.getByRole('button', { name: 'Installed', exact: true }).click();
      await page.getByText('2 of 100 games').waitFor();
      assert.deepEqual((await names()).sort(), ['Neon Rally', first].sort());
      await filters.getByRole('button', { name: 'Updates', exact: true }).click();
      await page.getByText('1 of 100 games').waitFor();
      assert.deepEqual(await names(), ['Neon Rally']);
      await filters.getByRole('button', { name: 'All', exact: true }).click();
      await page.getByText('100 of 100 games').waitFor();

      // Sorting: by name, then updates first and installed next, the rest by name.
      const sort = page.getByLabel('Sort by');
      const byName = (a, b) => a.localeCompare(b, 'fr', { sensitivity: 'base', numeric: true });
      await sort.selectOption('name');
      await page.waitForFunction((expected) => [...document.querySelectorAll('article.game-card')].map((c) => c.getAttribute('aria-label'))[0] === expected, [...catalogue].sort(byName)[0]);
      assert.deepEqual(await names(), [...catalogue].sort(byName));
      await sort.selectOption('status');
      await page.waitForFunction(() => document.querySelector('article.game-card')?.getAttribute('aria-label') === 'Neon Rally');
      const rest = catalogue.filter((n) => n !== 'Neon Rally' && n !== first).sort(byName);
      assert.deepEqual(await names(), ['Neon Rally', first, ...rest]);

      // Still usable: a game found by search is played from the keyboard.
      await sort.selectOption('catalogue');
      await search.fill(first);
      await page.getByText('1 of 100 games').waitFor();
      await card(page, first).focus();
      await page.keyboard.press('Enter');
      const id = await card(page, first).getAttribute('data-testid');
      await waitForMarker(gameFile(id.replace(/^game-/, ''), 'launch-marker.txt'));
      await search.fill('');
      await shot('library-100-en.png');
      await page.getByRole('link', { name: 'Settings', exact: true }).click();
      await page.getByLabel('Language').selectOption('fr');
      await page.getByRole('link', { name: 'Ma Bibliothèque', exact: true }).click();
      await page.getByText('100 jeux sur 100').waitFor();
      await shot('library-100-fr.png');

      const figures = `100 games: grid with every status known ${gridMs} ms after sign-in; search filtered in ${searchMs} ms; refresh of 100 manifests and statuses ${refreshMs} ms`;
      t.diagnostic(figures);
      console.log(`[library-100] ${figures}`);
    }, { apiArgs: ['--seed-games', '100'] });
  });

  test('offline: the installed games only, a folder without game.json, repaired once the server is back', async () => {
    await scenario('library-offline', async (env) => {
      const { page, context, gameFile, shot } = env;
      await openLibrary(env);
      await (await action(page, 'Castle Escape VR', 'Install')).click();
      await action(page, 'Castle Escape VR', 'Play', INSTALL_TIMEOUT);
      // A game copied by hand: its folder, its program and version file, no game.json.
      await fs.mkdir(gameFile('orbit-painter', 'bin'), { recursive: true });
      await fs.writeFile(gameFile('orbit-painter', 'bin', 'start.sh'), '#!/bin/sh\n', { mode: 0o755 });
      await fs.writeFile(gameFile('orbit-painter', '.version'), '1.2.0\n');

      await env.stopApi();
      await page.reload();
      await page.getByText('Offline mode — only installed games are available').waitFor();
      await action(page, 'Castle Escape VR', 'Play');
      const orbit = card(page, 'orbit-painter');
      await orbit.getByText('Connection required').first().waitFor();
      assert.equal(await orbit.getByRole('button', { name: 'Connection required' }).isDisabled(), true);
      assert.equal(await page.getByRole('article').count(), 2, 'only the installed games are listed');
      assert.equal(await page.getByRole('button', { name: 'Choose a version' }).count(), 0);
      for (const name of ['Castle Escape VR', 'orbit-painter']) {
        assert.equal(await card(page, name).getByRole('button', { name: 'Uninstall' }).isEnabled(), true, `${name} can be removed`);
      }
      await shot('library-offline.png');

      await (await action(page, 'Castle Escape VR', 'Play')).click();
      assert.match(await waitForMarker(gameFile('castle-escape', 'launch-marker.txt')), /^game=castle-escape\n/);

      // Back online: the browser's "online" event makes the launcher reconnect at once.
      await env.restartApi();
      await context.setOffline(true);
      await context.setOffline(false);
      await page.getByText('Offline mode — only installed games are available').waitFor({ state: 'detached', timeout: 30_000 });
      await action(page, 'Orbit Painter', 'Play', INSTALL_TIMEOUT);
      const record = await readRecord(gameFile, 'orbit-painter');
      assert.deepEqual(Object.keys(record), RECORD_MEMBERS);
      assert.deepEqual(record, {
        game_id: 'orbit-painter',
        name: 'Orbit Painter',
        version: '1.10.0',
        launch_exe: 'bin/start.sh',
        cover_url: `${env.api.url}/files/games/orbit-painter/cover.svg`,
      });
      await action(page, 'Neon Rally', 'Install');
    });
  });

  test('kiosk mode: Play lets the game come to the front; a failed launch puts the launcher back on top', async () => {
    await scenario('library-kiosk', async (env) => {
      const { page, host, gameFile, dataFile } = env;
      // A stand-in desktop shell over the headless host: every command and event goes
      // through, and the window calls are recorded.
      await page.addInitScript({
        content: fakeShellScript((install, token) => {
          window.__shell = install({ host: { token, events: true } });
        }, host.token),
      });
      // Kiosk mode from the start-up option: it goes to "/" while the sign-in page shows.
      await fs.mkdir(host.dataDir, { recursive: true });
      await fs.writeFile(dataFile('kiosk_on_startup.txt'), '1');
      await openLibrary(env);
      await page.getByRole('switch', { name: 'Kiosk mode', checked: true }).waitFor();
      assert.equal(await page.locator('.titlebar').count(), 0);
      await (await action(page, 'Neon Rally', 'Install')).click();
      const play = await action(page, 'Neon Rally', 'Play', INSTALL_TIMEOUT);

      const windowCalls = async () =>
        (await page.evaluate(() => window.__shell.calls))
          .filter(([name]) => name === 'set_always_on_top' || name === 'launch_software')
          .map(([name, args]) => `${name} ${JSON.stringify(args)}`);
      const exePath = '"%LOCALAPPDATA%/Quorix/Games/neon-rally/bin/start.sh"';
      const before = (await windowCalls()).length;
      await play.click();
      await waitForMarker(gameFile('neon-rally', 'launch-marker.txt'));
      assert.deepEqual((await windowCalls()).slice(before), ['set_always_on_top {"enabled":false}', `launch_software {"exePath":${exePath}}`]);
      await page.evaluate(() => window.__shell.focus(true));
      await page.waitForFunction(() => JSON.stringify(window.__shell.calls.at(-1)) === '["set_always_on_top",{"enabled":true}]');

      await fs.rm(gameFile('neon-rally', 'bin', 'start.sh'));
      const again = (await windowCalls()).length;
      await play.click();
      const error = card(page, 'Neon Rally').getByRole('alert');
      await error.waitFor();
      assert.match(await error.getAttribute('title'), new RegExp(`^Impossible de lancer ${gameFile('neon-rally', 'bin', 'start.sh')} : .+`));
      assert.deepEqual((await windowCalls()).slice(again), [
        'set_always_on_top {"enabled":false}',
        `launch_software {"exePath":${exePath}}`,
        'set_always_on_top {"enabled":true}',
      ]);
      await env.shot('library-kiosk-launch-error.png');
    });
  });

  test('an archive that is an HTML page, in French, and the kiosk switch', async () => {
    await scenario('library-not-zip', async (env) => {
      const { page, api, shot } = env;
      // Served as HTML before the page reads the manifest, which then names no checksum: the
      // archive's own check has to catch it.
      await devHook(api, 'PUT', '/dev/games/castle-escape/versions/2.1.0/serve-html', { enabled: true });
      await openLibrary(env, 'fr');
      await (await action(page, 'Castle Escape VR', 'Installer')).click();
      const error = card(page, 'Castle Escape VR').getByRole('alert');
      await error.waitFor({ timeout: INSTALL_TIMEOUT });
      assert.match(await error.getAttribute('title'), /^Le fichier téléchargé n'est pas un ZIP valide\. Début du fichier : <!doctype html>/);
      await action(page, 'Castle Escape VR', 'Installer');
      await page.getByRole('button', { name: 'Actualiser' }).waitFor();
      await shot('library-not-zip-fr.png');

      const kiosk = page.getByRole('switch', { name: 'Mode kiosk' });
      assert.equal(await page.locator('.titlebar').count(), 1);
      await kiosk.click({ force: true });
      await page.locator('.titlebar').waitFor({ state: 'detached' });
      assert.equal(await kiosk.isChecked(), true);
      await kiosk.click({ force: true });
      await page.locator('.titlebar').waitFor();
      assert.equal(await kiosk.isChecked(), false);
    });
  });

  test('a catalogue entry whose id is the parent folder is shown as invalid and never acted on', async () => {
    await scenario('library-hostile-id', async (env) => {
      const { page, api, host, shot } = env;
      // With the old page, its Uninstall removed %LOCALAPPDATA%/Quorix/Games/.. : the launcher's whole folder.
      await devHook(api, 'POST', '/dev/games', { id: '..', name: 'Hostile Entry' });
      await page.addInitScript({
        content: fakeShellScript((install, token) => {
          window.__shell = install({ host: { token, events: true } });
        }, host.token),
      });
      await openLibrary(env);
      await action(page, 'Neon Rally', 'Install');
      const hostile = card(page, 'Hostile Entry');
      assert.equal(await hostile.getAttribute('data-status'), 'invalid');
      assert.equal(await hostile.getByRole('button', { name: 'Invalid game' }).isDisabled(), true);
      await hostile.getByText('This catalogue entry has an invalid identifier: it cannot be installed, launched or removed.').waitFor();
      assert.equal(await hostile.getByRole('button', { name: 'Uninstall' }).count(), 0);
      assert.equal(await hostile.getByRole('button', { name: 'Choose a version' }).count(), 0);
      await hostile.click();
      await shot('library-hostile-id.png');
      const reached = (await page.evaluate(() => window.__shell.calls)).filter(([, args]) => JSON.stringify(args ?? null).includes('Games/..'));
      assert.deepEqual(reached, []);
    });
  });
});
