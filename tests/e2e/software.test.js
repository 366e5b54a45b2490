// The Software page from the operator's side: SteamVR through the SteamCMD stand-in, DNP's
// hot-folder program from a ZIP holding an MSI (the msiexec stand-in keeps the machine's
// uninstall registry), DNP's printer drivers, the simulated USB camera and the diagnostic
// view. Packages come from the dev API server's vendor stand-ins.

import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { after, describe, test } from 'node:test';
import { promisify } from 'node:util';
import { hotFolderMsi } from '../../tools/dev-server/src/vendor.js';
import { REPO_ROOT, SIM_BIN } from './lib/paths.js';
import { exists, expectPath } from './lib/scenario.js';
import { suiteScenarios } from './lib/scenario.js';
import { tempDir } from './lib/stack.js';

const BUILD_DIR = process.env.QUORIX_BUILD_DIR ?? path.join(REPO_ROOT, 'build');
const INSTALL_TIMEOUT = 60_000;
const HOT_FOLDER_CODE = '{6F1C2E3A-9B7D-4C1E-8A2F-3D5E7B9C1A20}';
const HOT_FOLDER_ZIP = 'WindowsHotFolderPrint_3.6.37_ReleaseIAM.zip';
const DIRECTX_REDIST = 'directx_Jun2010_redist.exe';
const PRINT_DRIVERS = 'SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers';

// Everything the stand-ins read comes from the environment the machines start with.
const work = await tempDir('software');
after(() => fs.rm(work, { recursive: true, force: true }));
const files = {
  markers: path.join(work, 'markers.txt'),
  msiexecLog: path.join(work, 'msiexec.log'),
  pnputilLog: path.join(work, 'pnputil.log'),
  printers: path.join(work, 'printers.json'),
  camera: path.join(work, 'camera'),
  resources: path.join(work, 'resources'),
  windows: path.join(work, 'windows'),
};
// The Visual C++ runtime is present, so SteamVR's completion asks nothing of the Internet;
// DirectX is not, so its redistributable comes from the dev server.
await fs.mkdir(path.join(files.windows, 'System32'), { recursive: true });
await fs.writeFile(path.join(files.windows, 'System32', 'MSVCR120.dll'), 'runtime');
await fs.mkdir(files.resources, { recursive: true });
await fs.copyFile(path.join(BUILD_DIR, 'sim', 'camera', 'libEDSDK.so'), path.join(files.resources, 'libEDSDK.so'));
await fs.mkdir(path.join(files.camera, 'shots'), { recursive: true });
Object.assign(process.env, {
  QUORIX_BUILD_DIR: BUILD_DIR,
  QUORIX_SIM_TASK_SCOPE: `software-e2e-${process.pid}`,
  QUORIX_SIM_STEAMVR_INSTALL: path.join(REPO_ROOT, 'sim', 'steamvr', 'install.sh'),
  QUORIX_SIM_STEAMCMD_SCENARIO: 'success',
  SYSTEMROOT: files.windows,
  QUORIX_DEMO_MARKER: files.markers,
  QUORIX_SIM_MSIEXEC_LOG: files.msiexecLog,
  QUORIX_SIM_PNPUTIL_LOG: files.pnputilLog,
  QUORIX_SIM_PRINTERS: files.printers,
  QUORIX_SIM_CAMERA_DIR: files.camera,
  QUORIX_RESOURCE_DIR: files.resources,
});

const scenario = suiteScenarios();

const TEXTS = {
  en: { password: 'Password', login: 'Log in', nav: 'Required Software', install: 'Install', open: 'Open', uninstall: 'Uninstall' },
  fr: { password: 'Mot de passe', login: 'Se connecter', nav: 'Logiciels requis', install: 'Installer', open: 'Ouvrir', uninstall: 'Désinstaller' },
};

async function openSoftware({ page, url, api }, lng) {
  const owner = api.demo.accounts.find((a) => a.role === 'owner');
  const text = TEXTS[lng];
  await page.goto(url(lng));
  await expectPath(page, '/login');
  await page.getByLabel('Email', { exact: true }).fill(owner.email);
  await page.getByLabel(text.password, { exact: true }).fill(owner.password);
  await page.getByRole('button', { name: text.login, exact: true }).click();
  await expectPath(page, '/');
  await page.getByRole('link', { name: text.nav }).click();
  await expectPath(page, '/software');
  await page.getByRole('heading', { name: text.nav }).waitFor();
}

const card = (page, name) => page.getByRole('article', { name, exact: true });
const exactly = (text) => new RegExp(`^${text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}$`);

async function waitForBadge(page, name, text, timeout = INSTALL_TIMEOUT) {
  await card(page, name).locator('.sw-badge').filter({ hasText: exactly(text) }).waitFor({ timeout });
}

async function button(page, name, label, timeout) {
  const b = card(page, name).getByRole('button', { name: label, exact: true });
  await b.and(page.locator(':enabled')).waitFor({ timeout });
  return b;
}

async function devHook(api, method, hookPath, body) {
  const res = await fetch(`${api.url}${hookPath}`, { method, headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body) });
  assert.ok(res.ok, `${method} ${hookPath}: ${res.status} ${await res.text()}`);
}

const readOr = (file) => fs.readFile(file, 'utf8').catch(() => '');

async function eventually(check, what, timeout = 10_000) {
  const end = Date.now() + timeout;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** Every distinct text the card's progress message takes, from now on. */
async function watchMessages(page, id) {
  await page.evaluate((testId) => {
    const seen = (window.__messages = []);
    const watch = () => {
      const el = document.querySelector(`[data-testid="${testId}"] .sw-progress-text span, [data-testid="${testId}"] .sw-message`);
      const text = el?.textContent;
      if (text && seen.at(-1) !== text) seen.push(text);
      requestAnimationFrame(watch);
    };
    watch();
  }, `software-${id}`);
}

const registryFile = (host) => path.join(host.home, '.local', 'share', 'quorix', 'registry.json');
async function uninstallKeys(host) {
  const text = await readOr(registryFile(host));
  return Object.keys(text ? (JSON.parse(text).HKLM ?? {}) : {}).filter((k) => k.includes('\\Uninstall\\'));
}

describe('software', () => {
  test('SteamVR through SteamCMD: phases, log, done, then Open and Uninstall', async () => {
    await scenario('software-steamvr', async (env) => {
      const { page, host, shot } = env;
      // The launcher's SteamCMD copy, as its first install leaves it.
      const steamcmd = path.join(host.dataDir, 'steamcmd');
      await fs.mkdir(steamcmd, { recursive: true });
      await fs.copyFile(path.join(SIM_BIN, 'steamcmd.exe'), path.join(steamcmd, 'steamcmd.exe'));
      await fs.chmod(path.join(steamcmd, 'steamcmd.exe'), 0o755);
      const steamvr = path.join(path.dirname(path.dirname(host.gamesDir)), 'Quorix', 'SteamVR');

      await openSoftware(env, 'en');
      await waitForBadge(page, 'SteamVR', 'Not installed');
      await page.getByText('2 software to install', { exact: true }).waitFor();
      // SteamCMD's output may come in one burst; the redistributable's download, slowed down,
      // keeps the install on screen long enough to be seen.
      await devHook(env.api, 'PUT', `/dev/vendor/${DIRECTX_REDIST}/throttle`, { chunk_bytes: 16, interval_ms: 150 });
      await watchMessages(page, 'steamvr');
      await (await button(page, 'SteamVR', 'Install')).click();
      const redistributable = `Téléchargement de ${DIRECTX_REDIST} (redistribuable)…`;
      await card(page, 'SteamVR').locator('.sw-progress').filter({ hasText: redistributable }).waitFor({ timeout: INSTALL_TIMEOUT });
      const log = card(page, 'SteamVR').getByRole('button', { name: /^SteamCMD log \(\d+ lines\)$/ });
      await log.click();
      await card(page, 'SteamVR').getByRole('log').getByText(/Success! App '250820' fully installed\./).waitFor();
      await shot('software-en-installing.png');

      await waitForBadge(page, 'SteamVR', 'installé');
      const phases = await page.evaluate(() => window.__messages);
      assert.ok(phases.includes(redistributable), `phases drawn: ${JSON.stringify(phases)}`);
      assert.equal(await log.getAttribute('aria-expanded'), 'false', 'the log folds once installed');
      const lineCount = Number(/\((\d+) lines\)/.exec(await log.innerText())[1]);
      assert.ok(lineCount > 5 && lineCount <= 200, `${lineCount} lines`);
      await log.click();
      assert.match(await card(page, 'SteamVR').getByRole('log').innerText(), /Success! App '250820' fully installed\./);
      assert.match(await readOr(files.markers), /program=DXSETUP\narg=\/silent\n/);
      assert.ok(await exists(path.join(steamvr, 'bin', 'win64', 'vrstartup.exe')));
      await page.getByText('1 software to install', { exact: true }).waitFor();
      await shot('software-en-installed.png');

      await (await button(page, 'SteamVR', 'Open')).click();
      await eventually(() => exists(path.join(steamvr, 'bin', 'win64', 'vrserver.lock')), 'vrserver.exe to start');

      await (await button(page, 'SteamVR', 'Uninstall')).click();
      const dialog = page.getByRole('alertdialog', { name: 'Uninstall "SteamVR"?' });
      await dialog.getByText('SteamVR is removed with its configuration (its OpenVR and SteamVR settings) and the tracker roles', { exact: false }).waitFor();
      await dialog.getByRole('button', { name: 'Uninstall', exact: true }).click();
      await waitForBadge(page, 'SteamVR', 'Not installed');
      assert.equal(await exists(steamvr), false);
    });
  });

  test('the hot-folder program: an update from a ZIP holding an MSI, a cancel, the drivers, the registry names', async () => {
    await scenario('software-hot-folder', async (env) => {
      const { page, api, host, shot } = env;
      // An older release is on the machine already.
      const old = path.join(work, 'old.msi');
      await fs.writeFile(old, hotFolderMsi('3.6.30'));
      const { QUORIX_SIM_MSIEXEC_LOG: _, ...quiet } = process.env;
      await promisify(execFile)(path.join(SIM_BIN, 'msiexec'), ['/i', old, '/passive'], { env: { ...quiet, HOME: host.home } });
      await fs.writeFile(files.printers, JSON.stringify({ drivers: ['Microsoft Print to PDF'], printers: [] }));
      const registry = JSON.parse(await fs.readFile(registryFile(host), 'utf8'));
      registry.HKLM[`${PRINT_DRIVERS}\\Version-4\\Microsoft Print to PDF`] = {};
      await fs.writeFile(registryFile(host), JSON.stringify(registry));
      await fs.rm(files.msiexecLog, { force: true });
      await fs.rm(files.pnputilLog, { force: true });

      await openSoftware(env, 'fr');
      const name = 'DNP Hot Folder';
      await waitForBadge(page, name, '3.6.30 -> 3.6.37');
      await page.getByText('1 logiciel(s) à installer', { exact: true }).waitFor();

      // A download cancelled halfway installs nothing and leaves the older release.
      await devHook(api, 'PUT', `/dev/vendor/${HOT_FOLDER_ZIP}/throttle`, { chunk_bytes: 32, interval_ms: 200 });
      await (await button(page, name, 'Update')).click();
      await card(page, name).locator('[role="progressbar"]:not([aria-valuenow="0"])').waitFor();
      await card(page, name).getByRole('button', { name: 'Annuler', exact: true }).click();
      await waitForBadge(page, name, '3.6.30 -> 3.6.37');
      assert.equal(await readOr(files.msiexecLog), '', 'no installer ran');

      await devHook(api, 'PUT', `/dev/vendor/${HOT_FOLDER_ZIP}/throttle`, { chunk_bytes: 128, interval_ms: 80 });
      await watchMessages(page, 'dnp-hot-folder');
      await (await button(page, name, 'Update')).click();
      await card(page, name).getByRole('progressbar').waitFor();
      await shot('software-fr-installing.png');
      await waitForBadge(page, name, '3.6.37');
      const phases = await page.evaluate(() => window.__messages);
      assert.equal(phases[0], 'Téléchargement…', `phases drawn: ${JSON.stringify(phases)}`);
      const msiexec = (await readOr(files.msiexecLog)).split('\n');
      assert.equal(msiexec[0], '/i');
      assert.match(msiexec[1], /\/HotFolderPrint-3\.6\.37-Release-IAM\.msi$/);
      assert.deepEqual(msiexec.slice(2), ['/passive', '--', '']);
      assert.equal((await uninstallKeys(host)).length, 1, 'the upgrade replaced the older release');

      await (await button(page, name, 'Ouvrir')).click();
      await eventually(async () => (await readOr(files.markers)).includes('program=HotFolderPrint\n'), 'HotFolderPrint.exe to start');

      // The printer drivers: the INF archives through pnputil, the Windows 10 DS-RX1 setup run silently.
      const drivers = page.locator('.sw-dnp');
      await drivers.getByRole('button', { name: 'Installer', exact: true }).click();
      await drivers.getByRole('button', { name: 'Reinstaller', exact: true }).waitFor({ timeout: INSTALL_TIMEOUT });
      const infs = (await readOr(files.pnputilLog)).trim().split('\n').map((p) => path.basename(p));
      assert.deepEqual(infs.sort(), ['ds620.inf', 'ds820.inf', 'qw410.inf']);
      assert.match(await readOr(files.markers), /program=DS-RX1-Setup\narg=\/S\n/);
      await shot('software-fr-installed.png');
      await page.reload();
      await waitForBadge(page, name, '3.6.37');
      await drivers.getByRole('button', { name: 'Reinstaller', exact: true }).waitFor();

      await page.getByRole('button', { name: 'Diagnostic — voir les noms exacts installés' }).click();
      const software = page.getByRole('region', { name: 'Logiciels installés (registre Uninstall)' });
      await software.getByText('HotFolderPrint', { exact: true }).waitFor();
      const printerDrivers = page.getByRole('region', { name: "Drivers d'imprimante installés" });
      await printerDrivers.getByRole('listitem').first().waitFor();
      assert.deepEqual(await printerDrivers.getByRole('listitem').allInnerTexts(), ['DNP DS620A', 'DNP DS820A', 'DNP QW410', 'Microsoft Print to PDF']);

      // The quiet uninstall string, through msiexec.
      await fs.rm(files.msiexecLog, { force: true });
      await (await button(page, name, 'Désinstaller')).click();
      const dialog = page.getByRole('alertdialog', { name: 'Désinstaller « DNP Hot Folder » ?' });
      await dialog.getByRole('button', { name: 'Désinstaller', exact: true }).click();
      await waitForBadge(page, name, 'Non installé');
      assert.equal(await readOr(files.msiexecLog), `/X${HOT_FOLDER_CODE}\n/passive\n--\n`);
      assert.deepEqual(await uninstallKeys(host), []);
    });
  });

  test('the camera card follows a camera plugged in, shooting and unplugged', async () => {
    await scenario('software-camera', async (env) => {
      const { page } = env;
      await openSoftware(env, 'en');
      const camera = page.getByRole('region', { name: 'Canon camera connection' });
      const pill = camera.getByRole('status');
      await pill.filter({ hasText: exactly('Stopped') }).waitFor();
      await camera.getByText('Fetches the photos automatically through Canon EDSDK.', { exact: true }).waitFor();

      // The desktop shell starts the watcher in its set-up step; the loopback host has none.
      const photos = path.join(work, 'photos');
      await page.evaluate(async (saveFolder) => {
        const res = await fetch('/api/invoke/camera_watcher_start', {
          method: 'POST',
          headers: { 'Content-Type': 'application/json', 'X-Quorix-Token': sessionStorage.getItem('quorix.headless-token') ?? '' },
          body: JSON.stringify({ saveFolder }),
        });
        if (!res.ok) throw new Error(await res.text());
      }, photos);
      await pill.filter({ hasText: exactly('Waiting') }).waitFor();
      await camera.locator('.sw-folder').filter({ hasText: exactly(photos) }).waitFor();

      await fs.writeFile(path.join(files.camera, 'plugged'), 'Canon EOS R50\nusb:002,003\n');
      await pill.filter({ hasText: exactly('Connected') }).waitFor();
      await camera.getByText('Canon EOS R50', { exact: true }).waitFor();
      await camera.getByText(/supports Wi-Fi control through CCAPI\./).waitFor();

      await fs.writeFile(path.join(files.camera, 'shots', '000001.data'), 'jpeg bytes');
      await fs.writeFile(path.join(files.camera, 'shots', '000001.name'), 'IMG_0001.JPG');
      await camera.getByText('Last photo: IMG_0001.JPG', { exact: true }).waitFor();
      assert.equal(await fs.readFile(path.join(photos, 'IMG_0001.JPG'), 'utf8'), 'jpeg bytes');

      await fs.rm(path.join(files.camera, 'plugged'));
      await pill.filter({ hasText: exactly('Disconnected') }).waitFor();
    });
  });
});
