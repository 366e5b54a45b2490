// What a venue operator meets first: signing out offline, dialogs that keep the keyboard,
// a failed install, a wrong invitation code, errors in the page's language, a double Play,
// the loopback host opened without its token, and the accessibility check of the pages.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { describe, test } from 'node:test';
import { fakeShellScript } from '../../apps/launcher/src/testing/fakeShell.js';
import { headingOrderIssues, seriousViolations } from './lib/axe.js';
import { exists, expectPath, suiteScenarios } from './lib/scenario.js';

const INSTALL_TIMEOUT = 30_000;

const scenario = suiteScenarios();

const TEXTS = {
  en: {
    email: 'Email',
    password: 'Password',
    login: 'Log in',
    library: 'My Library',
    unreachable: 'Server unreachable — check the network',
    wrongPassword: 'Invalid email or password',
  },
  fr: {
    email: 'Email',
    password: 'Mot de passe',
    login: 'Se connecter',
    library: 'Ma Bibliothèque',
    unreachable: 'Serveur injoignable — vérifiez le réseau',
    wrongPassword: 'Email ou mot de passe incorrect',
  },
};

async function signIn(page, lng, { email, password }) {
  const text = TEXTS[lng];
  await page.getByLabel(text.email, { exact: true }).fill(email);
  await page.getByLabel(text.password, { exact: true }).fill(password);
  await page.getByRole('button', { name: text.login, exact: true }).click();
}

async function openLibrary({ page, url, api }, lng = 'en') {
  const owner = api.demo.accounts.find((a) => a.role === 'owner');
  await page.goto(url(lng));
  await expectPath(page, '/login');
  await signIn(page, lng, owner);
  await expectPath(page, '/');
  await page.getByRole('heading', { name: TEXTS[lng].library }).waitFor();
  return owner;
}

const card = (page, name) => page.getByRole('article', { name, exact: true });

async function action(page, name, label, timeout) {
  const button = card(page, name).getByRole('button', { name: label, exact: true });
  await button.and(page.locator(':enabled')).waitFor({ timeout });
  return button;
}

async function devHook(api, method, path, body) {
  const res = await fetch(`${api.url}${path}`, { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  assert.ok(res.ok, `${method} ${path}: ${res.status} ${await res.text()}`);
}

// The backdrop fades in from script: a dialog's colours are judged once it is opaque.
async function dialogAtRest(page) {
  await page.waitForFunction(() => getComputedStyle(document.querySelector('.dialog-backdrop')).opacity === '1');
}

async function expectAccessible(page, where) {
  assert.deepEqual(await seriousViolations(page), [], `${where}: serious or critical accessibility violations`);
  assert.deepEqual(await headingOrderIssues(page), [], `${where}: headings out of order`);
}

describe('operator', () => {
  test('a sign-out made offline reaches the login page and is finished once the server is back', async () => {
    await scenario('offline-sign-out', async ({ page, context, url, api, dataFile, shot }) => {
      const owner = api.demo.accounts.find((a) => a.role === 'owner');
      await page.goto(url('fr'));
      await expectPath(page, '/login');
      await signIn(page, 'fr', owner);
      await page.getByRole('heading', { name: TEXTS.fr.library }).waitFor();

      // The server becomes unreachable while the page runs (it keeps its sessions): the sign-in
      // library still holds the session it reported.
      const cut = (route) => route.abort();
      await context.route(`${api.url}/**`, cut);
      await context.setOffline(true);
      await page.getByText('Mode hors ligne — données mises en cache').waitFor();
      await context.setOffline(false);
      await page.locator('.account-menu > button').click();
      await page.getByRole('button', { name: 'Se déconnecter' }).click();
      const dialog = page.getByRole('alertdialog', { name: 'Se déconnecter de ce launcher ?' });
      await dialog.getByText('Vous êtes hors ligne : se reconnecter demandera le serveur.', { exact: false }).waitFor();
      await shot('sign-out-offline-fr.png');
      await dialog.getByRole('button', { name: 'Se déconnecter' }).click();
      await expectPath(page, '/login');
      await page.getByText('Connectez-vous à votre compte').waitFor();
      assert.equal(await page.getByTestId('loader').count(), 0, 'no loader left over the login page');
      assert.equal(await exists(dataFile('machine_token.txt')), false);

      // Back online, the server's session is ended rather than signing the operator in again.
      await context.unroute(`${api.url}/**`, cut);
      const signOut = page.waitForResponse((r) => r.url().endsWith('/api/auth/sign-out'));
      await page.reload();
      assert.equal((await signOut).status(), 200);
      await expectPath(page, '/login');
      const me = await page.evaluate(async (origin) => (await fetch(`${origin}/api/user/me`, { credentials: 'include' })).status, api.url);
      assert.equal(me, 401, 'the server no longer knows the session');
      await page.goto(url('fr'));
      await expectPath(page, '/login');
    });
  });

  test('dialogs keep the keyboard: Tab stays inside, Escape cancels, Enter acts on the focused button only', async () => {
    await scenario('modal-dialog', async (env) => {
      const { page, gameFile, shot } = env;
      await openLibrary(env);
      await (await action(page, 'Neon Rally', 'Install')).click();
      await action(page, 'Neon Rally', 'Play', INSTALL_TIMEOUT);
      await expectAccessible(page, 'Library page');

      const trash = card(page, 'Neon Rally').getByRole('button', { name: 'Uninstall' });
      const dialog = page.getByRole('alertdialog', { name: 'Uninstall "Neon Rally"?' });
      const focusInDialog = () => page.evaluate(() => !!document.activeElement?.closest('.dialog'));
      await trash.click();
      await dialog.waitFor();
      await page.waitForFunction(() => !!document.activeElement?.closest('.dialog'));
      await dialogAtRest(page);
      await shot('uninstall-dialog-en.png');
      await expectAccessible(page, 'uninstall dialog');
      for (const key of ['Tab', 'Tab', 'Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab', 'Shift+Tab']) {
        await page.keyboard.press(key);
        assert.ok(await focusInDialog(), `the focus stays in the dialog after ${key}`);
      }
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.ok(await trash.evaluate((e) => e === document.activeElement), 'the focus comes back to the button that opened it');

      // Enter on the focused Cancel cancels: the game stays.
      await trash.click();
      await page.waitForFunction(() => document.activeElement === document.querySelector('.dialog .dialog-actions button'));
      await page.keyboard.press('Enter');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await exists(gameFile('neon-rally', 'game.json')), true, 'Enter on Cancel removed nothing');

      // One Tab and Enter: the game of the dialog is removed, and no card behind it acts.
      await trash.click();
      await page.waitForFunction(() => !!document.activeElement?.closest('.dialog'));
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await action(page, 'Neon Rally', 'Install', INSTALL_TIMEOUT);
      await new Promise((r) => setTimeout(r, 1000));
      for (const [name, id] of [['Orbit Painter', 'orbit-painter'], ['Castle Escape VR', 'castle-escape']]) {
        assert.equal(await card(page, name).getAttribute('data-status'), 'not_installed', `${name} was not touched`);
        assert.equal(await exists(gameFile(id)), false, `${name} was not installed`);
      }
      assert.equal(await exists(gameFile('neon-rally')), false);
    });
  });

  test('headings are in order on every page; the Settings page, the version menu and the downgrade dialog pass the accessibility check', async () => {
    await scenario('heading-order', async (env) => {
      const { page } = env;
      await page.goto(env.url('en'));
      await expectPath(page, '/login');
      await expectAccessible(page, 'login page');
      await openLibrary(env);
      await (await action(page, 'Neon Rally', 'Install')).click();
      await action(page, 'Neon Rally', 'Play', INSTALL_TIMEOUT);
      await expectAccessible(page, 'Library page');
      await card(page, 'Neon Rally').getByRole('button', { name: 'Choose a version' }).click();
      await card(page, 'Neon Rally').getByRole('menuitem', { name: /^v1\.0\.0/ }).waitFor();
      await expectAccessible(page, 'version menu');
      await card(page, 'Neon Rally').getByRole('menuitem', { name: /^v1\.0\.0/ }).click();
      await page.getByRole('alertdialog', { name: 'Install the older version v1.0.0?' }).waitFor();
      await page.waitForFunction(() => !!document.activeElement?.closest('.dialog'));
      await dialogAtRest(page);
      await expectAccessible(page, 'downgrade dialog');
      await page.keyboard.press('Escape');

      await page.getByRole('link', { name: 'Settings', exact: true }).click();
      await expectPath(page, '/settings');
      await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
      await expectAccessible(page, 'Settings page');
      for (const [link, path] of [['Required Software', '/software'], ['Organization', '/organization'], ['Vive Trackers', '/trackers']]) {
        await page.getByRole('link', { name: link, exact: true }).click();
        await expectPath(page, path);
        await page.getByRole('heading', { name: link, level: 1 }).waitFor();
        assert.deepEqual(await headingOrderIssues(page), [], `${link}: headings out of order`);
      }
    });
  });

  test('a failed install stays installable and never shows Play, in French', async () => {
    await scenario('failed-install', async (env) => {
      const { page, api, gameFile, shot } = env;
      await openLibrary(env, 'fr');
      await devHook(api, 'PUT', '/dev/games/castle-escape/versions/2.1.0/serve-html', { enabled: true });
      await (await action(page, 'Castle Escape VR', 'Installer')).click();
      await card(page, 'Castle Escape VR').getByRole('alert').waitFor({ timeout: INSTALL_TIMEOUT });
      assert.equal(await exists(gameFile('castle-escape')), false, 'no game folder is left behind');

      // A folder an older launcher left empty reads as not installed, and no record is written into it.
      await fs.mkdir(gameFile('orbit-painter'), { recursive: true });
      await page.getByRole('button', { name: 'Actualiser' }).click();
      await action(page, 'Castle Escape VR', 'Installer');
      await action(page, 'Orbit Painter', 'Installer');
      assert.equal(await card(page, 'Orbit Painter').getByRole('button', { name: 'Lancer' }).count(), 0);
      assert.equal(await exists(gameFile('orbit-painter', 'game.json')), false, 'no record for a folder without its program');
      await shot('failed-install-fr.png');

      await devHook(api, 'PUT', '/dev/games/castle-escape/versions/2.1.0/serve-html', { enabled: false });
      await (await action(page, 'Orbit Painter', 'Installer')).click();
      await action(page, 'Orbit Painter', 'Lancer', INSTALL_TIMEOUT);
    });
  });

  test('a wrong invitation code creates no account, and server errors are worded in the page language', async () => {
    await scenario('errors-language', async ({ page, url, api, stopApi, shot }) => {
      const owner = api.demo.accounts.find((a) => a.role === 'owner');
      await page.goto(url('fr'));
      await expectPath(page, '/login');
      await expectAccessible(page, 'login page');
      assert.ok(await page.getByLabel('Email', { exact: true }).evaluate((e) => e === document.activeElement), 'the e-mail field has the focus');
      // The language is switched from the sign-in card itself.
      await page.getByLabel('Langue').selectOption('en');
      await page.getByText('Log in to your account').waitFor();
      await shot('login-language-en.png');
      await page.getByLabel('Language').selectOption('fr');
      await page.getByText('Connectez-vous à votre compte').waitFor();
      await shot('login-language-fr.png');
      await page.getByRole('link', { name: "S'inscrire" }).click();
      await expectPath(page, '/register');
      await expectAccessible(page, 'register page');
      const email = `wrong.code.${Date.now()}@venue.test`;
      await page.getByLabel('Nom complet').fill('Nina Opératrice');
      await page.getByLabel("Code d'invitation (XXX-XXX)").fill('ZZZ999');
      await page.getByLabel('Email', { exact: true }).fill(email);
      await page.getByLabel('Mot de passe', { exact: true }).fill('correct-horse-42');
      await page.getByLabel('Confirmer le mot de passe').fill('correct-horse-42');
      await page.getByRole('button', { name: 'Créer mon compte' }).click();
      await page.getByRole('alert').filter({ hasText: "Aucune organisation ne correspond à ce code d'invitation" }).waitFor();
      await expectPath(page, '/register');
      await shot('register-wrong-code-fr.png');

      const signedUp = await fetch(`${api.url}/api/auth/sign-in/email`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json', Origin: new URL(url('fr')).origin },
        body: JSON.stringify({ email, password: 'correct-horse-42' }),
      });
      assert.equal(signedUp.status, 401, 'no account was made with the wrong code');

      for (const lng of ['fr', 'en']) {
        await page.goto(url(lng));
        await expectPath(page, '/login');
        await signIn(page, lng, { email: owner.email, password: 'not-the-password' });
        await page.getByRole('alert').filter({ hasText: TEXTS[lng].wrongPassword }).waitFor();
        await shot(`login-refused-${lng}.png`);
      }
      await stopApi();
      for (const lng of ['fr', 'en']) {
        await page.goto(url(lng));
        await expectPath(page, '/login');
        await signIn(page, lng, owner);
        await page.getByRole('alert').filter({ hasText: TEXTS[lng].unreachable }).waitFor();
        assert.equal(await page.getByText('Failed to fetch').count(), 0);
        await shot(`login-unreachable-${lng}.png`);
      }
    });
  });

  test('a double Play starts one program, with a launching state in between', async () => {
    await scenario('double-play', async (env) => {
      const { page, host, gameFile, shot } = env;
      // Every command still reaches the machine; the stand-in counts them.
      await page.addInitScript({
        content: fakeShellScript((install, token) => {
          window.__shell = install({ host: { token, events: true } });
        }, host.token),
      });
      await openLibrary(env, 'fr');
      await (await action(page, 'Neon Rally', 'Installer')).click();
      const play = await action(page, 'Neon Rally', 'Lancer', INSTALL_TIMEOUT);
      await play.dblclick();
      await card(page, 'Neon Rally').getByRole('button', { name: 'Lancement…' }).waitFor();
      await shot('launching-fr.png');
      await card(page, 'Neon Rally').click();
      await card(page, 'Neon Rally').press('Enter');
      await action(page, 'Neon Rally', 'Lancer', 15_000);
      assert.match(await fs.readFile(gameFile('neon-rally', 'launch-marker.txt'), 'utf8'), /^game=neon-rally\n/);
      assert.equal(await page.evaluate(() => window.__shell.called('launch_software')), 1, 'one program started');
    });
  });

  test('a game shows as running while its program runs, and pressing it then starts nothing', async () => {
    const texts = {
      fr: { install: 'Installer', play: 'Lancer', running: 'En cours d’exécution' },
      en: { install: 'Install', play: 'Play', running: 'Running' },
    };
    for (const lng of ['fr', 'en']) {
      // The demo program stays up this long, then ends by itself.
      await scenario(`running-${lng}`, async (env) => {
        const { page, host, shot } = env;
        const text = texts[lng];
        await page.addInitScript({
          content: fakeShellScript((install, token) => {
            window.__shell = install({ host: { token, events: true } });
          }, host.token),
        });
        await openLibrary(env, lng);
        await (await action(page, 'Neon Rally', text.install)).click();
        await (await action(page, 'Neon Rally', text.play, INSTALL_TIMEOUT)).click();
        const running = card(page, 'Neon Rally').getByRole('button', { name: text.running, exact: true });
        await running.waitFor();
        assert.equal(await running.isDisabled(), true);
        await shot(`running-${lng}.png`);
        await card(page, 'Neon Rally').press('Enter');
        await card(page, 'Neon Rally').click({ force: true });
        // The program's end is noticed: the card offers Play again.
        await action(page, 'Neon Rally', text.play, 15_000);
        assert.equal(await page.evaluate(() => window.__shell.called('launch_software')), 1, 'one program started');
      }, { env: { QUORIX_DEMO_LINGER: '5' } });
    }
  });

  test('in kiosk mode a guest has the Library only: other pages, leaving it, uninstalling, changing a version or a setting and signing out ask for the operator PIN', async () => {
    await scenario('kiosk-pin', async (env) => {
      const { page, host, gameFile, dataFile, shot } = env;
      await page.addInitScript({
        content: fakeShellScript((install, token) => {
          window.__shell = install({ host: { token, events: true } });
        }, host.token),
      });
      await openLibrary(env, 'en');
      await (await action(page, 'Neon Rally', 'Install')).click();
      await action(page, 'Neon Rally', 'Play', INSTALL_TIMEOUT);

      await page.getByRole('link', { name: 'Settings', exact: true }).click();
      await expectPath(page, '/settings');
      const lock = page.getByRole('region', { name: 'Kiosk lock' });
      await lock.getByLabel('New PIN', { exact: true }).fill('2468');
      await lock.getByLabel('New PIN again', { exact: true }).fill('2486');
      await lock.getByRole('button', { name: 'Save the PIN' }).click();
      await lock.getByRole('alert').filter({ hasText: 'The two PINs differ' }).waitFor();
      await lock.getByLabel('New PIN again', { exact: true }).fill('2468');
      await lock.getByRole('button', { name: 'Save the PIN' }).click();
      await lock.getByText('A PIN is set').waitFor();
      assert.equal((await fs.readFile(dataFile('operator_pin.bin'))).includes('2468'), false, 'the PIN is not kept in the clear');
      await shot('kiosk-lock-settings-en.png');

      const kiosk = page.getByRole('switch', { name: 'Kiosk mode', exact: true });
      const libraryKiosk = page.getByRole('switch', { name: 'Kiosk mode', exact: true });
      const dialog = page.getByRole('alertdialog', { name: 'Operator PIN' });
      await kiosk.click();
      await page.locator('.titlebar').waitFor({ state: 'detached' });

      // The guest is left on the Library, whose link is the rail's only one.
      await expectPath(page, '/');
      assert.deepEqual(await page.locator('nav.rail a.rail-link').evaluateAll((links) => links.map((a) => a.getAttribute('href'))), ['/']);

      // Leaving kiosk mode: a wrong PIN and a cancel keep it on; the exit shortcut is shown to staff.
      await libraryKiosk.click({ force: true });
      await dialog.getByText('Leave kiosk mode: Ctrl+Shift+K').waitFor();
      await dialog.getByLabel('PIN', { exact: true }).fill('1111');
      await dialog.getByRole('button', { name: 'Confirm' }).click();
      await dialog.getByRole('alert').filter({ hasText: 'Wrong PIN' }).waitFor();
      await shot('kiosk-pin-wrong-en.png');
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await libraryKiosk.isChecked(), true);

      // Any other page, reached through the address, asks first and is not drawn behind the
      // prompt; a cancel goes back to the Library.
      const visit = (to) =>
        page.evaluate((path) => {
          history.pushState(null, '', path);
          dispatchEvent(new PopStateEvent('popstate'));
        }, to);
      for (const [path, heading] of [['/settings', 'Settings'], ['/software', 'Software'], ['/organization', 'Organization'], ['/trackers', 'Vive Trackers']]) {
        await visit(path);
        await dialog.waitFor();
        assert.equal(await page.getByRole('heading', { name: heading, exact: true, includeHidden: true }).count(), 0, `${path} is not drawn`);
        await dialog.getByRole('button', { name: 'Cancel' }).click();
        await expectPath(page, '/');
      }

      // With the PIN, Settings opens; a change there asks again: "kiosk at start-up" stays on.
      await fs.writeFile(dataFile('kiosk_on_startup.txt'), '1');
      await visit('/settings');
      await dialog.getByLabel('PIN', { exact: true }).fill('2468');
      await page.keyboard.press('Enter');
      const atStart = page.getByRole('switch', { name: 'Kiosk mode at start-up', exact: true });
      await atStart.and(page.locator('[aria-checked="true"]')).waitFor();
      await atStart.click();
      await dialog.waitFor();
      await shot('kiosk-settings-change-en.png');
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await atStart.getAttribute('aria-checked'), 'true');
      assert.equal((await fs.readFile(dataFile('kiosk_on_startup.txt'), 'utf8')).trim(), '1', 'kiosk at start-up stays on');

      // Signing out from the account panel, cancelled.
      await page.getByRole('link', { name: 'My Library', exact: true }).click();
      await expectPath(page, '/');
      await page.getByRole('button', { name: 'Account', exact: true }).click();
      await page.getByRole('button', { name: 'Sign out', exact: true }).click();
      await page.getByRole('alertdialog', { name: 'Sign out of this launcher?' }).getByRole('button', { name: 'Sign out' }).click();
      await dialog.waitFor();
      await dialog.getByRole('button', { name: 'Cancel' }).click();
      await dialog.waitFor({ state: 'detached' });
      await expectPath(page, '/');
      await page.keyboard.press('Escape');

      // The exit shortcut asks too.
      await page.keyboard.press('Control+Shift+K');
      await dialog.waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await libraryKiosk.isChecked(), true);

      // Uninstalling and choosing another version: cancelled, nothing changes on the machine.
      await card(page, 'Neon Rally').getByRole('button', { name: 'Uninstall' }).click();
      await page.getByRole('alertdialog', { name: 'Uninstall "Neon Rally"?' }).getByRole('button', { name: 'Uninstall' }).click();
      await dialog.waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.equal(await exists(gameFile('neon-rally', 'game.json')), true, 'the game stays');
      await card(page, 'Neon Rally').getByRole('button', { name: 'Choose a version' }).click();
      await card(page, 'Neon Rally').getByRole('menuitem', { name: /^v1\.0\.0/ }).click();
      await page.getByRole('alertdialog', { name: 'Install the older version v1.0.0?' }).getByRole('button', { name: 'Install v1.0.0' }).click();
      await dialog.waitFor();
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      await action(page, 'Neon Rally', 'Play');
      assert.equal(await page.evaluate(() => window.__shell.called('download_and_extract_zip')), 1, 'no second download');

      // The right PIN lets the operator uninstall, then leave kiosk mode.
      await card(page, 'Neon Rally').getByRole('button', { name: 'Uninstall' }).click();
      await page.getByRole('alertdialog', { name: 'Uninstall "Neon Rally"?' }).getByRole('button', { name: 'Uninstall' }).click();
      await dialog.getByLabel('PIN', { exact: true }).fill('2468');
      await page.keyboard.press('Enter');
      await action(page, 'Neon Rally', 'Install');
      assert.equal(await exists(gameFile('neon-rally')), false);
      await page.getByRole('switch', { name: 'Kiosk mode' }).click({ force: true });
      await dialog.getByLabel('PIN', { exact: true }).fill('2468');
      await dialog.getByRole('button', { name: 'Confirm' }).click();
      await page.locator('.titlebar').waitFor();

      // The same prompt in French.
      await page.getByRole('link', { name: 'Settings', exact: true }).click();
      const kioskFr = page.getByRole('switch', { name: 'Mode kiosk', exact: true });
      await page.getByLabel('Language').selectOption('fr');
      await kioskFr.click();
      await page.locator('.titlebar').waitFor({ state: 'detached' });
      await expectPath(page, '/');
      // The Library's own switch, of the same name in French.
      await kioskFr.click({ force: true });
      const prompt = page.getByRole('alertdialog', { name: 'Code opérateur' });
      await prompt.getByText('Sortie du mode kiosk : Ctrl+Shift+K').waitFor();
      await shot('kiosk-pin-fr.png');
      await prompt.getByLabel('Code PIN', { exact: true }).fill('2468');
      await prompt.getByRole('button', { name: 'Valider' }).click();
      await page.locator('.titlebar').waitFor();
      await page.getByRole('link', { name: 'Paramètres', exact: true }).click();
      await page.getByRole('region', { name: 'Verrouillage du mode kiosk' }).getByText('Un code PIN est défini').waitFor();
      await shot('kiosk-lock-settings-fr.png');
    });
  });

  test('a failed update install says why in the banner', async () => {
    await scenario('update-error', async ({ page, url, api, host, shot }) => {
      await page.addInitScript({
        content: fakeShellScript((install, token) => {
          // The updater's log line is kept for the test instead of the console.
          window.__log = [];
          const error = console.error;
          console.error = (...args) => (String(args[0]).startsWith('[updater]') ? window.__log.push(args.join(' ')) : error(...args));
          install({
            host: { token },
            answers: { steamvr_restart_needed: () => false, start_tracker_stream: () => null, list_lighthouses: () => [] },
            updater: {
              check: async () => ({ version: '1.4.0', notes: null }),
              downloadAndInstall: async () => {
                throw new Error('Signature refusée');
              },
            },
          });
        }, host.token),
      });
      const owner = api.demo.accounts.find((a) => a.role === 'owner');
      await page.goto(url('en'));
      await signIn(page, 'en', owner);
      await page.getByText('Nouvelle version disponible : v1.4.0').waitFor({ timeout: 10_000 });
      await page.getByRole('button', { name: 'Installer et relancer' }).click();
      await page.getByRole('alert').filter({ hasText: 'La mise à jour a échoué : Signature refusée' }).waitFor();
      await page.getByRole('button', { name: 'Installer et relancer' }).waitFor();
      assert.deepEqual(await page.evaluate(() => window.__log), ['[updater] install failed: Signature refusée']);
      await shot('update-failed.png');
    });
  });

  test('the loopback host opened without its token says how to open the launcher', async () => {
    await scenario('no-token', async ({ page, host, shot }) => {
      const res = await page.goto(`${host.origin}/`);
      assert.equal(res.status(), 401);
      await page.getByRole('heading', { name: 'Quorix' }).waitFor();
      await page.getByText('Ouvrez l\u2019adresse complète', { exact: false }).or(page.getByText("Ouvrez l'adresse complète", { exact: false })).waitFor();
      await page.getByText('Open the full address', { exact: false }).waitFor();
      assert.equal((await page.content()).includes(host.token), false, 'the page never shows the token');
      await shot('no-token.png');
    });
  });
});
