// Sign-in journeys of the launcher UI: the built pages in Chromium, served by
// quorix-headless (a machine of its own per scenario), against a fresh dev API
// server per scenario on the port the UI was built for.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { describe, test } from 'node:test';
import { fakeShellScript } from '../../apps/launcher/src/testing/fakeShell.js';
import { exists, expectPath, suiteScenarios } from './lib/scenario.js';

const PASSWORD = 'correct-horse-42';
const SESSION_COOKIE = 'better-auth.session_token';
const OFFLINE_TEXT = 'Offline mode — cached data';

const scenario = suiteScenarios();

async function signIn(page, email, password) {
  await page.getByLabel('Email', { exact: true }).fill(email);
  await page.getByLabel('Password', { exact: true }).fill(password);
  await page.getByRole('button', { name: 'Log in', exact: true }).click();
}

/** The identity shown in the account panel of the rail (opened when closed). */
async function expectSignedIn(page, { email, organization }) {
  await page.locator('.account-menu > button').waitFor();
  if (!(await page.getByTestId('session-overview').isVisible())) await page.locator('.account-menu > button').click();
  await page.getByTestId('operator-email').filter({ hasText: email }).waitFor();
  if (organization) await page.getByTestId('organization-name').filter({ hasText: organization }).waitFor();
}

describe('launcher session', () => {
  test('register a new organization, sign out, sign in, and come back by machine sign-in', async () => {
    await scenario('register', async ({ page, context, url, dataFile, shot }) => {
      await page.goto(url('en'));
      await expectPath(page, '/login');
      assert.ok(!page.url().includes('token='), 'the host token stays out of the address');
      await page.getByRole('heading', { name: 'Quorix' }).waitFor();
      await shot('login-en.png');

      await page.getByRole('link', { name: 'Sign up' }).click();
      await expectPath(page, '/register');
      await page.getByRole('button', { name: 'Create', exact: true }).click();
      await shot('register-en.png');
      const email = `ada.${Date.now()}@venue.test`;
      await page.getByLabel('Full name').fill('Ada Operator');
      await page.getByLabel('Organization name').fill('Laser Arena Lyon');
      await page.getByLabel('Email', { exact: true }).fill(email);
      await page.getByLabel('Password', { exact: true }).fill(PASSWORD);
      await page.getByLabel('Confirm password').fill(PASSWORD);
      await page.getByRole('button', { name: 'Create my account' }).click();

      await expectPath(page, '/');
      await expectSignedIn(page, { email, organization: 'Laser Arena Lyon' });
      assert.match(await page.getByTestId('organization-code').innerText(), /^[A-Z0-9]{3}-[A-Z0-9]{3}$/);
      assert.equal(await page.getByTestId('operator-name').innerText(), 'Ada Operator');
      assert.ok(await exists(dataFile('machine_token.txt')), 'registration stores a machine token');
      await shot('layout-en.png');

      await page.getByRole('button', { name: 'Sign out' }).click();
      await page.getByRole('alertdialog').getByRole('button', { name: 'Sign out' }).click();
      await expectPath(page, '/login');
      assert.equal(await exists(dataFile('machine_token.txt')), false, 'sign-out deletes the machine token');
      assert.equal(await exists(dataFile('session_cache.bin')), false, 'sign-out deletes the cached session');

      await signIn(page, email, 'wrong-password');
      await page.getByRole('alert').waitFor();
      await expectPath(page, '/login');

      await signIn(page, email, PASSWORD);
      await expectPath(page, '/');
      await expectSignedIn(page, { email, organization: 'Laser Arena Lyon' });
      assert.ok(await exists(dataFile('machine_token.txt')), 'sign-in registers the machine again');

      // Without the session cookie only the machine token can sign this launcher in.
      await context.clearCookies({ name: SESSION_COOKIE });
      const machineLogin = page.waitForResponse((r) => r.url().endsWith('/api/machine-auth/login'));
      await page.reload();
      assert.equal((await machineLogin).status(), 200);
      await expectPath(page, '/');
      await expectSignedIn(page, { email, organization: 'Laser Arena Lyon' });
      assert.ok((await context.cookies()).some((c) => c.name === SESSION_COOKIE), 'machine sign-in opened a session');
    });
  });

  test('offline with the cached identity, back online, and a tampered cache', async () => {
    await scenario('offline', async ({ page, context, url, api, stopApi, restartApi, dataFile }) => {
      const owner = api.demo.accounts.find((a) => a.role === 'owner');
      const organization = api.demo.organization.name;
      await page.goto(url('en'));
      await expectPath(page, '/login');
      await signIn(page, owner.email, owner.password);
      await expectSignedIn(page, { email: owner.email, organization });
      assert.ok(await exists(dataFile('session_cache.bin')), 'the session is cached');

      await stopApi();
      await page.reload();
      await page.getByText(OFFLINE_TEXT).waitFor();
      await expectSignedIn(page, { email: owner.email, organization });

      // The browser's "online" event makes the launcher try the server again at once; when
      // that attempt races the network coming back, the 20-second check clears the banner.
      await restartApi();
      await context.setOffline(true);
      await context.setOffline(false);
      await page.getByText(OFFLINE_TEXT).waitFor({ state: 'detached', timeout: 25_000 });
      await expectSignedIn(page, { email: owner.email, organization });

      await stopApi();
      await context.clearCookies({ name: SESSION_COOKIE });
      const sealed = await fs.readFile(dataFile('session_cache.bin'), 'utf8');
      const newline = sealed.indexOf('\n');
      assert.ok(newline === 64 && sealed.includes(owner.email), 'sealed cache: seal line, then the session JSON');
      await fs.writeFile(dataFile('session_cache.bin'), sealed.replace(owner.email, owner.email.replace('owner', 'other')));
      await page.reload();
      await expectPath(page, '/login');
      assert.equal(await page.getByText(OFFLINE_TEXT).count(), 0);
    });
  });

  test('the password-reset request answers the same for known and unknown addresses', async () => {
    await scenario('reset', async ({ page, url, api }) => {
      const member = api.demo.accounts.find((a) => a.role === 'member');
      const outbox = async () => {
        const res = await fetch(`${api.url}/dev/outbox`);
        return (await res.json()).data.map((m) => m.email);
      };
      const neutral = 'If an account exists for this address, a reset email has been sent. Check your spam folder too.';
      await page.goto(url('en'));
      await expectPath(page, '/login');

      await page.getByRole('button', { name: 'Forgot password?' }).click();
      await page.getByRole('button', { name: 'Send the link' }).click();
      await page.getByText('Please enter your email address first.').waitFor();

      const shown = [];
      for (const address of [member.email, 'nobody@venue.test']) {
        if (await page.getByRole('button', { name: 'Forgot password?' }).isVisible()) {
          await page.getByRole('button', { name: 'Forgot password?' }).click();
        }
        await page.getByLabel('Account email').fill(`  ${address} `);
        await page.getByLabel('Account email').press('Enter');
        await page.getByText(neutral).waitFor();
        await page.getByTestId('reset-panel').waitFor({ state: 'detached' });
        shown.push(await page.getByRole('status').filter({ hasText: 'If an account' }).innerText());
      }
      assert.deepEqual(shown, [neutral, neutral]);
      assert.deepEqual(await outbox(), [member.email]);
    });
  });

  test('join an organization with its invitation code, in French', async () => {
    await scenario('join-fr', async ({ page, url, api, shot }) => {
      const { name: organization, join_code: code } = api.demo.organization;
      await page.goto(url('fr'));
      await expectPath(page, '/login');
      await page.getByText('Connectez-vous à votre compte').waitFor();
      await shot('login-fr.png');

      await page.getByRole('link', { name: "S'inscrire" }).click();
      await expectPath(page, '/register');
      const email = `jean.${Date.now()}@venue.test`;
      await page.getByLabel('Nom complet').fill('Jean Opérateur');
      await page.getByLabel("Code d'invitation (XXX-XXX)").pressSequentially(`${code.slice(0, 3).toLowerCase()} ${code.slice(3).toLowerCase()}!`);
      assert.equal(await page.getByLabel("Code d'invitation (XXX-XXX)").inputValue(), `${code.slice(0, 3)}-${code.slice(3)}`);
      await page.getByLabel('Email', { exact: true }).fill(email);
      await page.getByLabel('Mot de passe', { exact: true }).fill('short12');
      await page.getByLabel('Confirmer le mot de passe').fill('short12');
      await page.getByRole('button', { name: 'Créer mon compte' }).click();
      await page.getByText('Le mot de passe doit contenir au moins 8 caractères').waitFor();
      await shot('register-fr.png');

      await page.getByLabel('Mot de passe', { exact: true }).fill(PASSWORD);
      await page.getByLabel('Confirmer le mot de passe').fill(PASSWORD);
      await page.getByRole('button', { name: 'Créer mon compte' }).click();
      await expectPath(page, '/');
      await expectSignedIn(page, { email, organization });
      await page.getByRole('heading', { name: 'Connecté' }).waitFor();
      await shot('layout-fr.png');
    });
  });

  test('inside the desktop shell: title bar, update, SteamVR and tracker banners', async () => {
    await scenario('desktop-shell', async ({ page, url, api, host, shot }) => {
      // A stand-in desktop shell: the machine's commands go to the headless host, the
      // SteamVR and tracker ones answer as a venue PC with one tracker would.
      await page.addInitScript({
        content: fakeShellScript((install, token) => {
          let finishDownload;
          const shell = install({
            answers: {
              steamvr_restart_needed: () => shell.called('restart_steamvr') === 0,
              restart_steamvr: () => null,
              start_tracker_stream: () => null,
              get_mouse_control_state: () => ({ active: false, calibrated: false }),
              list_lighthouses: () => [{ index: 0, serial: 'LHB-4C1D', model: 'Valve SR Imp', connected: true, valid: true }],
              get_kiosk_on_startup: () => sessionStorage.getItem('kiosk') === '1',
              apply_kiosk_mode: () => null,
              set_always_on_top: () => null,
            },
            host: { token },
            updater: {
              check: async () => ({ version: '1.4.0', notes: 'Tracker fixes' }),
              downloadAndInstall: (onProgress) =>
                new Promise((resolve) => {
                  onProgress(256, 1024);
                  finishDownload = resolve;
                }),
            },
            app: { version: async () => '1.3.2', relaunch: () => shell.calls.push(['relaunch', null]) },
          });
          window.__shell = { ...shell, finishDownload: () => finishDownload() };
        }, host.token),
      });

      const owner = api.demo.accounts.find((a) => a.role === 'owner');
      await page.goto(url('en'));
      await expectPath(page, '/login');
      await signIn(page, owner.email, owner.password);
      await expectSignedIn(page, { email: owner.email, organization: api.demo.organization.name });

      await page.getByText(/Des réglages SteamVR ont été modifiés/).waitFor();
      await page.evaluate(() =>
        window.dispatchEvent(
          new CustomEvent('quorix:event', {
            detail: {
              event: 'trackers_update',
              payload: [
                { index: 3, serial: 'LHR-9A7E', connected: true, valid: true, battery: 0.5, is_charging: false, trigger: false, grip: false },
                { index: 4, serial: 'LHR-GONE', connected: false, valid: false, battery: 0.9, is_charging: false },
              ],
            },
          }),
        ),
      );
      const strip = page.getByTestId('tracker-strip');
      await strip.getByText('LHR-9A7E').waitFor();
      assert.equal(await strip.getByText('~3.5h').count(), 1);
      assert.equal(await strip.getByText('LHB-4C1D').count(), 1);
      assert.equal(await strip.getByText('LHR-GONE').count(), 0, 'disconnected trackers stay off the strip');
      await page.getByText('Calibration needed:').waitFor();
      await page.getByText('Nouvelle version disponible : v1.4.0').waitFor({ timeout: 10_000 });
      await shot('layout-desktop-en.png');

      await page.getByRole('button', { name: 'Minimize' }).click();
      await page.getByRole('button', { name: 'Redémarrer SteamVR' }).click();
      await page.getByText(/Des réglages SteamVR ont été modifiés/).waitFor({ state: 'detached' });

      await page.getByRole('button', { name: 'Installer et relancer' }).click();
      await page.getByText('Installation en cours… 25%').waitFor();
      await page.evaluate(() => window.__shell.finishDownload());
      await page.waitForFunction(() => window.__shell.called('relaunch') > 0);
      const calls = (await page.evaluate(() => window.__shell.calls)).map(([name]) => name);
      for (const name of ['minimize', 'restart_steamvr', 'read_machine_token', 'write_machine_token', 'write_cached_session']) {
        assert.ok(calls.includes(name), `${name} went through the desktop shell`);
      }

      // Kiosk mode at start: no title bar and no banners until Ctrl+Shift+K.
      await page.evaluate(() => sessionStorage.setItem('kiosk', '1'));
      await page.reload();
      await expectSignedIn(page, { email: owner.email });
      await page.waitForFunction(() => window.__shell.called('apply_kiosk_mode') > 0);
      await page.getByRole('button', { name: 'Minimize' }).waitFor({ state: 'detached' });
      assert.equal(await page.getByText(/Des réglages SteamVR/).count(), 0);
      await page.evaluate(() => sessionStorage.removeItem('kiosk'));
      await page.keyboard.press('Control+Shift+K');
      await page.getByRole('button', { name: 'Minimize' }).waitFor();
      assert.equal(await page.evaluate(() => window.__shell.called('apply_kiosk_mode')), 2);
    });
  });
});
