// The Settings and Organization pages from the operator's side: the demo organization's
// owner, admin and member, each in a browser of their own on one machine (quorix-headless),
// against a fresh seeded dev API server per scenario.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import path from 'node:path';
import { describe, test } from 'node:test';
import { fakeShellScript } from '../../apps/launcher/src/testing/fakeShell.js';
import { HEADLESS_BIN } from './lib/paths.js';
import { exists, expectPath, suiteScenarios } from './lib/scenario.js';

const CODE = /^[A-Z0-9]{3}-[A-Z0-9]{3}$/;

const scenario = suiteScenarios();

const TEXTS = {
  en: { email: 'Email', password: 'Password', login: 'Log in', organization: 'Organization', settings: 'Settings' },
  fr: { email: 'Email', password: 'Mot de passe', login: 'Se connecter', organization: 'Organisation', settings: 'Paramètres' },
};

const account = (api, role) => api.demo.accounts.find((a) => a.role === role);

async function signIn(page, address, { email, password }, lng = 'en') {
  const text = TEXTS[lng];
  await page.goto(address);
  await expectPath(page, '/login');
  await page.getByLabel(text.email, { exact: true }).fill(email);
  await page.getByLabel(text.password, { exact: true }).fill(password);
  await page.getByRole('button', { name: text.login, exact: true }).click();
  await expectPath(page, '/');
}

/** Opens a page from the navigation rail. */
async function go(page, lng, to) {
  await page.getByRole('link', { name: TEXTS[lng][to], exact: true }).click();
  await expectPath(page, `/${to}`);
}

/** The Organization page once its member list has arrived. */
async function openOrganization(page, lng, countText) {
  await go(page, lng, 'organization');
  await page.getByTestId('member-count').filter({ hasText: countText }).waitFor();
}

const row = (page, name) => page.getByRole('listitem', { name, exact: true });

/** The controls a page offers, counted by kind, and the rows that carry an owner's controls. */
async function controls(page, lng = 'en') {
  const label = lng === 'en'
    ? { edit: 'Edit', regenerate: 'Regenerate', remove: 'Remove this member', copy: 'Copy', change: 'Change organization' }
    : { edit: 'Modifier', regenerate: 'Régénérer', remove: 'Éjecter ce membre', copy: 'Copier', change: "Changer d'organisation" };
  const count = (name) => page.getByRole('button', { name, exact: true }).count();
  return {
    edit: await count(label.edit),
    regenerate: await count(label.regenerate),
    remove: await count(label.remove),
    roleMenus: await page.locator('[aria-haspopup="menu"]').count(),
    copy: await count(label.copy),
    change: await count(label.change),
    managedRows: await page.getByRole('listitem').filter({ has: page.locator('[aria-haspopup="menu"]') }).evaluateAll((rows) => rows.map((r) => r.getAttribute('aria-label'))),
  };
}

/** Sends organization requests straight to the API server with the page's own session cookie. */
function sendFromPage(page, apiUrl, requests) {
  return page.evaluate(
    async ({ apiUrl, requests }) => {
      const answers = [];
      for (const { method, path, body } of requests) {
        const init = { method, credentials: 'include' };
        if (body !== undefined) Object.assign(init, { headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
        const res = await fetch(apiUrl + path, init);
        answers.push({ status: res.status, body: await res.json() });
      }
      return answers;
    },
    { apiUrl, requests },
  );
}

describe('organization', () => {
  test('owner, admin and member each see their own controls; rename, new code, role change, removal; a forbidden request', async () => {
    await scenario('organization-roles', async (env) => {
      const { page: ownerPage, url, api, shot, machines } = env;
      const [, adminMachine, memberMachine] = machines;
      const adminPage = (await env.openBrowser()).page;
      const { page: memberPage, context: memberContext } = await env.openBrowser();
      await memberContext.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: memberMachine.origin });
      const demo = api.demo.organization;
      await signIn(ownerPage, url('en'), account(api, 'owner'));
      await signIn(adminPage, url('en', adminMachine), account(api, 'admin'));
      await signIn(memberPage, url('fr', memberMachine), account(api, 'member'), 'fr');
      await openOrganization(ownerPage, 'en', '3 members');
      await openOrganization(adminPage, 'en', '3 members');
      await openOrganization(memberPage, 'fr', '3 membres');

      const shared = { copy: 1, change: 1 };
      assert.deepEqual(await controls(ownerPage), { edit: 1, regenerate: 1, remove: 2, roleMenus: 2, ...shared, managedRows: ['Demo Admin', 'Demo Member'] });
      assert.deepEqual(await controls(adminPage), { edit: 1, regenerate: 1, remove: 0, roleMenus: 0, ...shared, managedRows: [] });
      assert.deepEqual(await controls(memberPage, 'fr'), { edit: 0, regenerate: 0, remove: 0, roleMenus: 0, ...shared, managedRows: [] });
      assert.equal(await row(ownerPage, 'Demo Owner').locator('.role-badge').innerText(), 'Owner');
      assert.equal(await row(ownerPage, 'Demo Owner').getByText('You', { exact: true }).count(), 1);
      assert.deepEqual(await adminPage.locator('.role-badge').allInnerTexts(), ['Owner', 'Admin', 'Member']);
      assert.deepEqual(await memberPage.locator('.role-badge').allInnerTexts(), ['Owner', 'Admin', 'Membre']);
      const shownCode = await memberPage.getByTestId('organization-page-code').innerText();
      assert.equal(shownCode, `${demo.join_code.slice(0, 3)}-${demo.join_code.slice(3)}`);
      await memberPage.getByRole('button', { name: 'Copier', exact: true }).click();
      await memberPage.getByRole('button', { name: 'Copié', exact: true }).waitFor();
      assert.equal(await memberPage.evaluate(() => navigator.clipboard.readText()), shownCode);
      await memberPage.getByRole('button', { name: 'Copier', exact: true }).waitFor({ timeout: 3000 });
      await shot('organization-en.png', ownerPage);
      await shot('organization-fr.png', memberPage);

      // The Settings page offers the same changes by role.
      await go(memberPage, 'fr', 'settings');
      await memberPage.getByTestId('settings-organization-name').waitFor();
      await go(adminPage, 'en', 'settings');
      await adminPage.getByRole('button', { name: 'Regenerate code' }).waitFor();
      assert.equal(await adminPage.getByRole('button', { name: 'Edit', exact: true }).count(), 1);
      assert.equal(await memberPage.getByRole('button', { name: 'Régénérer le code' }).count(), 0);
      assert.equal(await memberPage.getByRole('button', { name: 'Modifier' }).count(), 0);

      // Hidden controls are not the only guard: the server refuses the member too.
      const [{ body: members }] = await sendFromPage(memberPage, api.url, [{ method: 'GET', path: '/api/user/organization/members' }]);
      const idOf = (name) => members.data.find((m) => m.name === name).id;
      const refused = await sendFromPage(memberPage, api.url, [
        { method: 'PUT', path: '/api/user/organization', body: { name: 'Hijacked' } },
        { method: 'POST', path: '/api/user/organization/regenerate-code', body: {} },
        { method: 'PATCH', path: `/api/user/organization/members/${idOf('Demo Member')}/role`, body: { role: 'admin' } },
        { method: 'DELETE', path: `/api/user/organization/members/${idOf('Demo Owner')}` },
      ]);
      const managersOnly = { success: false, error: 'Only the owner or an admin of the organization can do this' };
      const ownerOnly = { success: false, error: 'Only the owner of the organization can do this' };
      assert.deepEqual(refused, [
        { status: 403, body: managersOnly },
        { status: 403, body: managersOnly },
        { status: 403, body: ownerOnly },
        { status: 403, body: ownerOnly },
      ]);
      const [{ body: unchanged }] = await sendFromPage(memberPage, api.url, [{ method: 'GET', path: '/api/user/organization' }]);
      assert.deepEqual([unchanged.data.name, unchanged.data.join_code], [demo.name, demo.join_code]);

      // A blank name is no rename: nothing is sent.
      const renames = [];
      ownerPage.on('request', (r) => {
        if (r.method() === 'PUT' && r.url().endsWith('/api/user/organization')) renames.push(r.postDataJSON());
      });
      await ownerPage.getByRole('button', { name: 'Edit', exact: true }).click();
      await ownerPage.getByLabel('Name', { exact: true }).fill('   ');
      await ownerPage.getByRole('button', { name: 'Save', exact: true }).click();
      await ownerPage.getByRole('button', { name: 'Edit', exact: true }).waitFor();
      assert.equal(await ownerPage.getByTestId('organization-page-name').innerText(), demo.name);
      await ownerPage.getByRole('button', { name: 'Edit', exact: true }).click();
      await ownerPage.getByLabel('Name', { exact: true }).fill('  Arcade Lyon Part-Dieu ');
      await ownerPage.keyboard.press('Enter');
      await ownerPage.getByTestId('organization-page-name').filter({ hasText: /^Arcade Lyon Part-Dieu$/ }).waitFor();
      assert.deepEqual(renames, [{ name: 'Arcade Lyon Part-Dieu' }]);

      await go(adminPage, 'en', 'organization');
      await adminPage.getByRole('button', { name: 'Regenerate', exact: true }).click();
      // The code in use goes only once the admin confirms, the dialog naming it.
      const regenerating = adminPage.getByRole('alertdialog', { name: 'Regenerate the invitation code?' });
      await regenerating.getByText(shownCode, { exact: false }).waitFor();
      await shot('organization-regenerate-en.png', adminPage);
      await regenerating.getByRole('button', { name: 'Regenerate', exact: true }).click();
      await regenerating.waitFor({ state: 'detached' });
      await adminPage.getByTestId('organization-page-code').filter({ hasNotText: shownCode }).waitFor();
      const newCode = await adminPage.getByTestId('organization-page-code').innerText();
      assert.match(newCode, CODE);

      await memberPage.reload();
      await memberPage.getByTestId('settings-organization-name').filter({ hasText: /^Arcade Lyon Part-Dieu$/ }).waitFor();
      assert.equal(await memberPage.getByTestId('settings-join-code').innerText(), newCode);

      // The owner makes the member an admin, then removes the admin.
      await ownerPage.reload();
      await ownerPage.getByTestId('member-count').filter({ hasText: '3 members' }).waitFor();
      await row(ownerPage, 'Demo Member').getByRole('button', { name: 'Member', exact: true }).click();
      await row(ownerPage, 'Demo Member').getByRole('menuitem', { name: 'Admin' }).click();
      await row(ownerPage, 'Demo Member').getByRole('button', { name: 'Admin', exact: true }).waitFor();
      await memberPage.reload();
      await memberPage.getByRole('button', { name: 'Régénérer le code' }).waitFor();

      await row(ownerPage, 'Demo Admin').getByRole('button', { name: 'Remove this member' }).click();
      const dialog = ownerPage.getByRole('alertdialog', { name: 'Remove Demo Admin?' });
      await dialog.getByText('This member will immediately lose access to your organization and all its resources.').waitFor();
      await shot('organization-remove-en.png', ownerPage);
      await dialog.getByRole('button', { name: 'Remove', exact: true }).click();
      await dialog.waitFor({ state: 'detached' });
      await ownerPage.getByTestId('member-count').filter({ hasText: '2 members' }).waitFor();
      assert.equal(await row(ownerPage, 'Demo Admin').count(), 0);
      await adminPage.reload();
      await adminPage.getByText('You do not belong to any organization.').waitFor();
      // The removed admin has a field for a code, and comes back with it as a member.
      await adminPage.getByLabel('Invitation code', { exact: true }).fill(newCode);
      await adminPage.getByRole('button', { name: 'Join', exact: true }).click();
      await adminPage.getByTestId('organization-page-name').filter({ hasText: /^Arcade Lyon Part-Dieu$/ }).waitFor();
      await ownerPage.reload();
      await ownerPage.getByTestId('member-count').filter({ hasText: '3 members' }).waitFor();
    }, { machines: 3 });
  });

  test('an owner moves to another organization with its code typed one key at a time', async () => {
    await scenario('organization-switch', async (env) => {
      const { page, url, api, host, dataFile, shot } = env;
      // Another venue, set up straight through the API.
      const venue = (await env.openBrowser()).context.request;
      const headers = { Origin: host.origin };
      const signedUp = await venue.post(`${api.url}/api/auth/sign-up/email`, {
        headers,
        data: { name: 'Nora Newcomer', email: 'nora@lyon.test', password: 'correct-horse-42' },
      });
      assert.equal(signedUp.status(), 200);
      const setup = await (await venue.post(`${api.url}/api/user/setup`, { headers, data: { org_name: 'Laser Arena Lyon' } })).json();
      const target = setup.data.organization;
      const demo = api.demo.organization;

      await signIn(page, url('en'), account(api, 'owner'));
      await openOrganization(page, 'en', '3 members');
      await page.getByRole('button', { name: 'Change organization' }).click();
      const dialog = page.getByRole('alertdialog', { name: 'Change organization?' });
      const field = dialog.getByLabel('New organization code');
      await dialog.getByText('Because you are the owner and other members remain').waitFor();
      assert.equal(await dialog.locator('.note .join-code').innerText(), `${demo.join_code.slice(0, 3)}-${demo.join_code.slice(3)}`);
      assert.ok(await field.evaluate((e) => e === document.activeElement), 'the code field has the focus');

      await dialog.getByRole('button', { name: 'Confirm' }).click();
      await dialog.getByRole('alert').filter({ hasText: "Please enter the new organization's code." }).waitFor();
      await field.pressSequentially('zz-z9 99');
      assert.equal(await field.inputValue(), 'ZZZ-999');
      assert.equal(await dialog.getByRole('alert').count(), 0, 'typing clears the error');
      await field.press('Enter');
      await dialog.getByRole('alert').filter({ hasText: 'No organization matches this join code' }).waitFor();

      await field.fill('');
      const typed = `${target.join_code.slice(0, 2).toLowerCase()}-${target.join_code.slice(2).toLowerCase()}q`;
      const shownAfterEachKey = [];
      for (const key of typed) {
        await field.press(key);
        shownAfterEachKey.push(await field.inputValue());
      }
      const display = `${target.join_code.slice(0, 3)}-${target.join_code.slice(3)}`;
      assert.equal(shownAfterEachKey.at(-1), display, 'a seventh character is refused');
      assert.equal(shownAfterEachKey.at(-2), display);
      assert.equal(shownAfterEachKey[3], target.join_code.slice(0, 3), 'the hyphen is placed, not typed');
      await shot('organization-switch-en.png');

      const sent = page.waitForRequest((r) => r.url().endsWith('/api/user/organization/switch'));
      await field.press('Enter');
      assert.deepEqual((await sent).postDataJSON(), { join_code: display });
      await dialog.waitFor({ state: 'detached' });
      await page.getByTestId('organization-page-name').filter({ hasText: /^Laser Arena Lyon$/ }).waitFor();
      await page.getByTestId('member-count').filter({ hasText: '2 members' }).waitFor();
      assert.equal(await row(page, 'Nora Newcomer').locator('.role-badge').innerText(), 'Owner');
      assert.equal(await row(page, 'Demo Owner').locator('.role-badge').innerText(), 'Member');
      assert.deepEqual(await controls(page), { edit: 0, regenerate: 0, remove: 0, roleMenus: 0, copy: 1, change: 1, managedRows: [] });
      assert.match(await fs.readFile(dataFile('session_cache.bin'), 'utf8'), /"name":"Laser Arena Lyon"/, 'the cached session follows');

      // The organization left behind has a new owner: its oldest admin.
      const admin = (await env.openBrowser()).context.request;
      const { email, password } = account(api, 'admin');
      assert.equal((await admin.post(`${api.url}/api/auth/sign-in/email`, { headers, data: { email, password } })).status(), 200);
      const left = await (await admin.get(`${api.url}/api/user/organization/members`)).json();
      assert.deepEqual(left.data.map((m) => [m.name, m.role]), [['Demo Admin', 'owner'], ['Demo Member', 'member']]);
    });
  });
});

describe('settings', () => {
  const SWITCHES = [
    'Start with Windows',
    'Kiosk mode at start-up',
    'Start SteamVR at start-up',
    'Start SteamVR hidden',
    'Start DNP Hot Folder at start-up',
    'Turn on mouse control at start-up',
  ];
  const FLAG_FILES = {
    'Kiosk mode at start-up': 'kiosk_on_startup.txt',
    'Start SteamVR at start-up': 'steamvr_on_startup.txt',
    'Start SteamVR hidden': 'steamvr_hidden_on_startup.txt',
    'Start DNP Hot Folder at start-up': 'dnp_hot_folder_on_startup.txt',
    'Turn on mouse control at start-up': 'mouse_control_on_startup.txt',
  };

  const switchOf = (page, name) => page.getByRole('switch', { name, exact: true });
  const states = (page) => Promise.all(SWITCHES.map(async (name) => (await switchOf(page, name).getAttribute('aria-checked')) === 'true'));
  /** Waits until the six switches show `expected`, in the order of SWITCHES. */
  async function expectSwitches(page, expected) {
    await page.waitForFunction(
      ({ names, expected }) => names.every((name, i) => {
        const label = [...document.querySelectorAll('.setting-label')].find((l) => l.textContent === name);
        const button = label && document.querySelector(`[aria-labelledby="${label.id}"]`);
        return button?.getAttribute('aria-checked') === String(expected[i]);
      }),
      { names: SWITCHES, expected },
    ).catch(async () => assert.deepEqual(await states(page), expected));
  }

  /** The Windows start-up entry in the machine's registry file, or null. */
  async function runEntry(host) {
    const file = path.join(host.home, '.local', 'share', 'quorix', 'registry.json');
    const text = await fs.readFile(file, 'utf8').catch(() => null);
    const run = text && Object.entries(JSON.parse(text).HKCU ?? {}).find(([key]) => key.toLowerCase() === 'software\\microsoft\\windows\\currentversion\\run');
    return run?.[1].QuorixLauncher ?? null;
  }

  test('start-up switches are stored by the back end and read again after a reload; kiosk, updates, language, sign-out', async () => {
    await scenario('settings', async (env) => {
      const { page, url, api, host, dataFile, shot } = env;
      await page.addInitScript({
        content: fakeShellScript((install, token) => {
          install({
            host: { token },
            updater: { check: async () => null, downloadAndInstall: async () => {} },
            app: { version: async () => '1.3.2', relaunch: () => {} },
          });
        }, host.token),
      });
      // What a previous run left on this machine.
      await fs.mkdir(host.dataDir, { recursive: true });
      await fs.writeFile(dataFile('steamvr_on_startup.txt'), '0');
      await fs.writeFile(dataFile('mouse_control_on_startup.txt'), '1\n');

      await signIn(page, url('en'), account(api, 'owner'));
      await go(page, 'en', 'settings');
      await expectSwitches(page, [false, false, false, false, true, true]);
      await page.getByTestId('settings-join-code').filter({ hasText: CODE }).waitFor();
      await page.getByText('Up to date', { exact: true }).waitFor();
      assert.equal(await page.getByTestId('app-version').innerText(), 'v1.3.2');
      await page.getByRole('button', { name: 'Check' }).click();
      await page.getByTestId('update-status').filter({ hasText: /^Last checked: \d\d:\d\d$/ }).waitFor();
      await page.getByRole('button', { name: 'Details' }).click();
      assert.equal(await page.getByTestId('api-origin').innerText(), api.url);
      await shot('settings-en.png');

      for (const name of SWITCHES) await switchOf(page, name).click();
      await expectSwitches(page, [true, true, true, true, false, false]);
      const flags = {};
      for (const [name, file] of Object.entries(FLAG_FILES)) flags[name] = await fs.readFile(dataFile(file), 'utf8');
      assert.deepEqual(flags, {
        'Kiosk mode at start-up': '1',
        'Start SteamVR at start-up': '1',
        'Start SteamVR hidden': '1',
        'Start DNP Hot Folder at start-up': '0',
        'Turn on mouse control at start-up': '0',
      });
      assert.deepEqual(await runEntry(host), { type: 'REG_SZ', data: await fs.realpath(HEADLESS_BIN) }, 'the start-up entry names the running program');

      // Kiosk mode on start now: the launcher opens the library full-screen, its link alone on the rail.
      await page.reload();
      await expectPath(page, '/');
      await page.getByRole('button', { name: 'Minimize' }).waitFor({ state: 'detached' });
      assert.equal(await page.getByRole('link', { name: TEXTS.en.settings, exact: true }).count(), 0);
      // With no PIN set, the exit shortcut gives the pages back.
      await page.keyboard.press('Control+Shift+K');
      await page.getByRole('button', { name: 'Minimize' }).waitFor();
      await go(page, 'en', 'settings');
      await expectSwitches(page, [true, true, true, true, false, false]);
      assert.equal(await switchOf(page, 'Kiosk mode').getAttribute('aria-checked'), 'false');
      // Turned on from here, kiosk mode leaves the guest on the Library.
      await switchOf(page, 'Kiosk mode').click();
      await page.getByRole('button', { name: 'Minimize' }).waitFor({ state: 'detached' });
      await expectPath(page, '/');
      await page.keyboard.press('Control+Shift+K');
      await page.getByRole('button', { name: 'Minimize' }).waitFor();
      await go(page, 'en', 'settings');
      await expectSwitches(page, [true, true, true, true, false, false]);
      assert.equal(await switchOf(page, 'Kiosk mode').getAttribute('aria-checked'), 'false');

      // Files changed behind the page's back are what the page shows next.
      await fs.writeFile(dataFile('kiosk_on_startup.txt'), '0');
      await fs.writeFile(dataFile('steamvr_hidden_on_startup.txt'), 'true');
      await switchOf(page, 'Start with Windows').click();
      // The page may read the other switches again after a change: only this one is certain.
      await switchOf(page, 'Start with Windows').and(page.locator('[aria-checked="false"]')).waitFor();
      assert.equal(await runEntry(host), null, 'the start-up entry is removed');
      await page.reload();
      await expectPath(page, '/settings');
      await expectSwitches(page, [false, false, true, false, false, false]);

      await page.getByLabel('Language').selectOption('fr');
      await page.getByRole('heading', { name: 'Paramètres', level: 1 }).waitFor();
      await page.getByRole('region', { name: 'Compte' }).waitFor();
      assert.equal(await page.getByLabel('Langue').inputValue(), 'fr');
      await shot('settings-fr.png');

      await page.getByRole('button', { name: 'Se déconnecter' }).click();
      await expectPath(page, '/login');
      assert.equal(await exists(dataFile('machine_token.txt')), false, 'sign-out deletes the machine token');
    });
  });
});
