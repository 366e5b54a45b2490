import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { DEMO_GAMES } from '../src/demo.js';
import { LinkSigner } from '../src/links.js';
import { Client, readZip, startTestServer } from './helpers.js';

/** @typedef {import('./helpers.js').Row} Row */

/** @type {Awaited<ReturnType<typeof startTestServer>>} */
let server;
/** @type {Client} */
let user;
before(async () => {
  server = await startTestServer(['--seed', '--test-hooks']);
  user = new Client(server.url);
  await user.signIn('member@demo.quorix.test', 'quorix-demo');
});
after(() => server.close());

/** @param {string} url */
const download = async (url) => {
  const res = await fetch(url);
  return { status: res.status, type: res.headers.get('content-type'), body: Buffer.from(await res.arrayBuffer()) };
};

test('the catalogue lists the demo games with their addresses', async () => {
  const games = await user.data(user.get('/api/games'));
  assert.deepEqual(games.map((/** @type {Row} */ g) => [g.id, g.current_version]), DEMO_GAMES.map((g) => [g.id, g.versions.at(-1)]));
  for (const g of games) {
    assert.equal(g.is_published, true);
    assert.ok(!Number.isNaN(Date.parse(g.created_at)));
    assert.equal(g.manifest_url, `${server.url}/api/games/${g.id}/manifest`);
    // Each answer signs its download address anew, with the time in it: compare the rest.
    const unsigned = (/** @type {Row} */ m) => ({ ...m, download_url: m.download_url.split('?')[0] });
    assert.deepEqual(unsigned(await user.data(user.get(g.manifest_url))),
      unsigned(await user.data(user.get(`/api/games/${g.id}/manifest?version=${g.current_version}`))));
    const cover = await fetch(g.cover_url);
    assert.equal(cover.headers.get('content-type'), 'image/svg+xml');
    assert.match(await cover.text(), /^<svg [^>]*xmlns="http:\/\/www\.w3\.org\/2000\/svg"/);
  }
});

test('versions and manifests of each version', async () => {
  for (const g of DEMO_GAMES) {
    assert.deepEqual(await user.data(user.get(`/api/games/${g.id}/versions`)),
      { versions: g.versions, current: g.versions.at(-1), ...(g.notes ? { notes: g.notes } : {}) });
    for (const version of g.versions) {
      const m = await user.data(user.get(`/api/games/${g.id}/manifest?version=${encodeURIComponent(version)}`));
      assert.equal(m.version, version);
      assert.equal(m.release_notes, g.notes?.[version]);
      assert.equal(m.launch_exe, 'bin/start.sh');
      const zip = await download(m.download_url);
      assert.equal(zip.status, 200);
      assert.equal(zip.type, 'application/zip');
      assert.equal(m.sha256, createHash('sha256').update(zip.body).digest('hex'));
      const info = readZip(zip.body).find((e) => e.name === 'game-info.txt');
      assert.match(info?.data.toString() ?? '', new RegExp(`^game=${g.id}\nname=${g.name}\nversion=${version.replace(/\./g, '\\.')}\n`));
    }
  }
});

test('the archive unpacks into a game whose program records its arguments and folder', async () => {
  const m = await user.data(user.get('/api/games/neon-rally/manifest'));
  const dir = mkdtempSync(join(tmpdir(), 'game-test-'));
  try {
    writeFileSync(join(dir, 'g.zip'), (await download(m.download_url)).body);
    execFileSync('bsdtar', ['-xf', 'g.zip', '-C', dir], { cwd: dir });
    const exe = join(dir, m.launch_exe);
    assert.equal(statSync(exe).mode & 0o111, 0o111, 'executable after extraction');
    const cwd = join(dir, 'data');
    execFileSync(exe, ['--fullscreen', 'two words'], { cwd, env: { PATH: process.env.PATH } });
    assert.equal(readFileSync(join(dir, 'launch-marker.txt'), 'utf8'),
      `game=neon-rally\nname=Neon Rally\nversion=${m.version}\ncwd=${cwd}\narg=--fullscreen\narg=two words\n`);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('download links work without a session but not once altered or expired', async () => {
  const { download_url: url } = await user.data(user.get('/api/games/castle-escape/manifest'));
  assert.equal((await download(url)).status, 200);
  const altered = [
    url.replace(/sig=[^&]+/, 'sig=AAAA'),
    url.replace(/expires=(\d+)/, (/** @type {string} */ _, /** @type {string} */ e) => `expires=${Number(e) + 1}`),
    url.replace('2.1.0', '2.0.0'),
    url.split('?')[0],
  ];
  for (const u of altered) assert.equal((await download(u)).status, 403, u);

  const signer = new LinkSigner('http://h', 60);
  const link = new URL(signer.sign('/files/x', 1_000_000));
  const verify = (/** @type {number} */ nowMs) => signer.verify('/files/x', link.searchParams.get('expires') ?? '', link.searchParams.get('sig') ?? '', nowMs);
  assert.equal(verify(1_000_000 + 59_000), true);
  assert.equal(verify(1_000_000 + 61_000), false);
});

test('software download addresses', async () => {
  const { url } = await user.data(user.get('/api/software/QuorixDemoTool.zip/download-url'));
  const file = await download(url);
  assert.equal(file.status, 200);
  assert.ok(readZip(file.body).some((e) => e.name === 'QuorixDemoTool/tool.sh' && (e.mode & 0o111) === 0o111));
  assert.equal((await user.get('/api/software/NoSuchSetup.exe/download-url')).status, 404);
  assert.equal((await new Client(server.url).get('/api/software/QuorixDemoTool.zip/download-url')).status, 401);

  const bytes = Buffer.from('MZ fake installer');
  const added = await fetch(`${server.url}/dev/software`, {
    method: 'POST', headers: { 'content-type': 'application/json' },
    body: JSON.stringify({ name: 'Added Setup 1.0.exe', content_base64: bytes.toString('base64') }),
  });
  assert.equal(added.status, 201);
  const link = await user.data(user.get(`/api/software/${encodeURIComponent('Added Setup 1.0.exe')}/download-url`));
  assert.ok((await download(link.url)).body.equals(bytes));
});

test('test hook: publishing a version makes it current', async () => {
  const res = await fetch(`${server.url}/dev/games/orbit-painter/versions`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ version: '2.0.0-beta' }),
  });
  assert.equal(res.status, 201);
  assert.deepEqual(await user.data(user.get('/api/games/orbit-painter/versions')),
    { versions: ['1.2.0', '1.10.0', '2.0.0-beta'], current: '2.0.0-beta' });
  const m = await user.data(user.get('/api/games/orbit-painter/manifest'));
  assert.equal(m.version, '2.0.0-beta');
  assert.match(readZip((await download(m.download_url)).body).find((e) => e.name === 'game-info.txt')?.data.toString() ?? '', /version=2\.0\.0-beta/);
});

test('test hook: a version can serve an HTML page instead of its archive', async () => {
  const toggle = (/** @type {boolean} */ enabled) => fetch(`${server.url}/dev/games/neon-rally/versions/1.0.0/serve-html`, {
    method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ enabled }),
  });
  const { download_url: url } = await user.data(user.get('/api/games/neon-rally/manifest?version=1.0.0'));
  assert.equal((await toggle(true)).status, 200);
  const page = await download(url);
  assert.equal(page.status, 200);
  assert.match(page.type ?? '', /^text\/html/);
  assert.notEqual(page.body.subarray(0, 2).toString(), 'PK');
  await toggle(false);
  assert.equal((await download(url)).body.subarray(0, 4).readUInt32LE(0), 0x04034b50);
});

test('test hook: a version can arrive in slices, with its length announced', async () => {
  const pace = (/** @type {unknown} */ body) => fetch(`${server.url}/dev/games/castle-escape/versions/2.0.0/throttle`, {
    method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
  });
  const { download_url: url } = await user.data(user.get('/api/games/castle-escape/manifest?version=2.0.0'));
  const whole = (await download(url)).body;

  for (const bad of [{ chunk_bytes: -1, interval_ms: 10 }, { chunk_bytes: 1.5, interval_ms: 10 }, { chunk_bytes: 64 }, { chunk_bytes: 64, interval_ms: 10_001 }]) {
    assert.equal((await pace(bad)).status, 400, JSON.stringify(bad));
  }
  assert.equal((await pace({ chunk_bytes: 512, interval_ms: 40 })).status, 200);
  const started = Date.now();
  const res = await fetch(url);
  assert.equal(res.headers.get('content-length'), String(whole.length));
  const slices = [];
  for await (const chunk of /** @type {AsyncIterable<Uint8Array>} */ (res.body)) slices.push(Buffer.from(chunk));
  const expected = Math.ceil(whole.length / 512);
  assert.ok(slices.length >= expected, `${slices.length} reads for ${expected} slices`);
  assert.ok(Date.now() - started >= (expected - 1) * 40 * 0.9, 'slices are spaced out');
  assert.deepEqual(Buffer.concat(slices), whole);

  assert.equal((await pace({ chunk_bytes: 0 })).status, 200);
  assert.deepEqual((await download(url)).body, whole);
  assert.equal((await fetch(`${server.url}/dev/games/castle-escape/versions/9.9.9/throttle`, {
    method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ chunk_bytes: 1, interval_ms: 1 }),
  })).status, 404);
});

test('test hooks exist only when enabled', async () => {
  const plain = await startTestServer();
  try {
    const res = await fetch(`${plain.url}/dev/outbox`);
    assert.equal(res.status, 404);
  } finally {
    await plain.close();
  }
  assert.equal((await fetch(`${server.url}/dev/outbox`)).status, 200);
});

test('test hook: a game is added to the catalogue with its id taken as it is', async () => {
  const add = (/** @type {unknown} */ body) => fetch(`${server.url}/dev/games`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
  });
  assert.equal((await add({ id: '..', name: 'Hostile Entry' })).status, 201);
  assert.equal((await add({ id: '..', name: 'Again' })).status, 409);
  assert.equal((await add({ name: 'No id' })).status, 400);
  const games = await user.data(user.get('/api/games'));
  assert.deepEqual(games.filter((/** @type {Row} */ g) => g.name === 'Hostile Entry').map((/** @type {Row} */ g) => [g.id, g.current_version]), [['..', '1.0.0']]);
});

test('test hook: release notes of a published version are kept as plain text and bounded', async () => {
  const notes = 'Faster loading.\n<img src=x onerror="alert(1)"> stays text';
  const publish = (/** @type {Record<string, unknown>} */ body) => fetch(`${server.url}/dev/games/castle-escape/versions`, {
    method: 'POST', headers: { 'content-type': 'application/json' }, body: JSON.stringify(body),
  });
  assert.equal((await publish({ version: '2.2.0', notes: 'x'.repeat(4001) })).status, 400);
  assert.equal((await publish({ version: '2.2.0', notes: 12 })).status, 400);
  assert.equal((await publish({ version: '2.2.0', notes, make_current: false })).status, 201);
  const versions = await user.data(user.get('/api/games/castle-escape/versions'));
  assert.deepEqual(versions.notes, { '2.2.0': notes });
  assert.equal((await user.data(user.get('/api/games/castle-escape/manifest?version=2.2.0'))).release_notes, notes);
  assert.equal('release_notes' in (await user.data(user.get('/api/games/castle-escape/manifest?version=2.1.0'))), false);
});
