import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DIRECTX_REDIST, HOT_FOLDER_MSI, HOT_FOLDER_VERSION, HOT_FOLDER_ZIP, STEAMCMD_ZIP } from '../src/vendor.js';
import { readZip, startTestServer } from './helpers.js';

/** @type {Awaited<ReturnType<typeof startTestServer>>} */
let server;
before(async () => {
  server = await startTestServer(['--test-hooks']);
});
after(() => server.close());

const get = async (/** @type {string} */ name) => {
  const res = await fetch(`${server.url}/files/vendor/${encodeURIComponent(name)}`);
  return { res, body: Buffer.from(await res.arrayBuffer()) };
};

const DRIVER_ARCHIVES = [
  ['QW410_v1.0.1.2_Driver_Windows_11_10_7a.zip', 'DNP QW410'],
  ['DS620_Driver_for_Windows_11_5.31.23.zip', 'DNP DS620A'],
  ['DS620_Driver_Win_7-8-10_v2.0.1.1.zip', 'DNP DS620A'],
  ['DS820_Driverv1.0.0.3_Windows11.zip', 'DNP DS820A'],
  ['DS820_Driver v1.0.0.2-Windows 10.zip', 'DNP DS820A'],
  ['DS-RX1_Driver_for_Windows_11_6.10.25.zip', 'DNP DS-RX1HS'],
];

test('the hot-folder package is a ZIP holding the MSI the msiexec stand-in installs', async () => {
  const { res, body } = await get(HOT_FOLDER_ZIP);
  assert.equal(res.status, 200);
  assert.equal(res.headers.get('content-type'), 'application/zip');
  const entries = readZip(body);
  assert.deepEqual(entries.map((e) => e.name), [HOT_FOLDER_MSI]);
  const msi = JSON.parse(entries[0].data.toString('utf8'));
  assert.equal(msi.DisplayName, 'HotFolderPrint');
  assert.equal(msi.DisplayVersion, HOT_FOLDER_VERSION);
  assert.match(msi.ProductCode, /^\{[0-9A-F-]{36}\}$/);
  assert.deepEqual(Object.keys(msi.Files), ['HotFolderPrint.exe']);
});

test('each driver archive holds an INF naming its model, served without a session', async () => {
  for (const [name, model] of DRIVER_ARCHIVES) {
    const { res, body } = await get(name);
    assert.equal(res.status, 200, name);
    const infs = readZip(body).filter((e) => e.name.endsWith('.inf'));
    assert.equal(infs.length, 1, name);
    assert.match(infs[0].data.toString('utf8'), new RegExp(`^"${model}" = `, 'm'), name);
  }
});

test('the redistributable unpacks a DXSETUP.exe that notes its run', async () => {
  const { res, body } = await get(DIRECTX_REDIST);
  assert.equal(res.status, 200);
  const dir = mkdtempSync(join(tmpdir(), 'vendor-test-'));
  try {
    const redist = join(dir, DIRECTX_REDIST);
    writeFileSync(redist, body, { mode: 0o755 });
    const out = join(dir, 'out');
    execFileSync('mkdir', [out]);
    execFileSync(redist, [`/T:${out}`, '/Q']);
    const marker = join(dir, 'marker.txt');
    execFileSync(join(out, 'DXSETUP.exe'), ['/silent'], { env: { ...process.env, QUORIX_DEMO_MARKER: marker } });
    assert.equal(readFileSync(marker, 'utf8'), 'program=DXSETUP\narg=/silent\n');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('the SteamCMD archive holds the executable SteamCMD stand-in of sim/bin', async () => {
  const { res, body } = await get(STEAMCMD_ZIP);
  assert.equal(res.status, 200);
  const entries = readZip(body);
  assert.deepEqual(entries.map((e) => e.name), ['steamcmd.exe']);
  assert.deepEqual(entries[0].data, readFileSync(new URL('../../../sim/bin/steamcmd.exe', import.meta.url)));
});

test('unknown names and paths outside the folder are not found', async () => {
  for (const name of ['nope.zip', '..%2Fpackage.json', '%2E%2E', 'QuorixDemoSetup.exe']) {
    const res = await fetch(`${server.url}/files/vendor/${name}`);
    assert.equal(res.status, 404, name);
    await res.arrayBuffer();
  }
});

test('test hook: a vendor package can arrive in slices', async () => {
  const pace = (/** @type {string} */ name, /** @type {unknown} */ body) =>
    fetch(`${server.url}/dev/vendor/${encodeURIComponent(name)}/throttle`, {
      method: 'PUT',
      headers: { 'content-type': 'application/json' },
      body: JSON.stringify(body),
    });
  const whole = (await get(HOT_FOLDER_ZIP)).body;
  assert.equal((await pace(HOT_FOLDER_ZIP, { chunk_bytes: 64, interval_ms: 5 })).status, 200);
  const res = await fetch(`${server.url}/files/vendor/${HOT_FOLDER_ZIP}`);
  assert.equal(res.headers.get('content-length'), String(whole.length));
  const slices = [];
  for await (const chunk of /** @type {AsyncIterable<Uint8Array>} */ (res.body)) slices.push(Buffer.from(chunk));
  assert.ok(slices.length >= Math.ceil(whole.length / 64), `${slices.length} reads`);
  assert.deepEqual(Buffer.concat(slices), whole);
  assert.equal((await pace(HOT_FOLDER_ZIP, { chunk_bytes: 0 })).status, 200);
  assert.equal((await pace('nope.zip', { chunk_bytes: 1, interval_ms: 1 })).status, 404);
});
