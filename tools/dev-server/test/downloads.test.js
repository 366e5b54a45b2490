import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { requestedRange } from '../src/archive_download.js';
import { crc32 } from '../src/zip.js';
import { Client, readZip, startTestServer } from './helpers.js';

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

/** @param {string} game @param {string} version */
const linkOf = async (game, version) =>
  /** @type {string} */ ((await user.data(user.get(`/api/games/${game}/manifest?version=${version}`))).download_url);

/**
 * The bytes an answer delivered before its body ended or broke off.
 * @param {string} url @param {Record<string, string>} [headers]
 */
async function fetchBytes(url, headers = {}) {
  const res = await fetch(url, { headers });
  const chunks = [];
  let broken = false;
  try {
    for await (const chunk of /** @type {AsyncIterable<Uint8Array>} */ (res.body)) chunks.push(Buffer.from(chunk));
  } catch {
    broken = true;
  }
  return { status: res.status, headers: res.headers, body: Buffer.concat(chunks), broken };
}

const sentLog = async () => {
  const answer = /** @type {{ data: { game: string, version: string, status: number, range: string, cut: boolean }[] }} */ (
    await (await fetch(`${server.url}/dev/downloads`)).json());
  return answer.data;
};

test('an archive answers one range of bytes while its If-Range still names it', async () => {
  const url = await linkOf('neon-rally', '1.0.0');
  const whole = await fetchBytes(url);
  const n = whole.body.length;
  const etag = whole.headers.get('etag') ?? '';
  assert.equal(whole.status, 200);
  assert.equal(whole.headers.get('accept-ranges'), 'bytes');
  assert.match(etag, /^"[0-9a-f]{32}"$/);
  const other = (await fetchBytes(await linkOf('neon-rally', '1.1.0'))).headers.get('etag');
  assert.notEqual(other, etag, 'another archive has another validator');

  /** @type {{ headers: Record<string, string>, status: number, from: number, to: number }[]} */
  const cases = [
    { headers: { range: 'bytes=100-' }, status: 206, from: 100, to: n },
    { headers: { range: 'bytes=10-19' }, status: 206, from: 10, to: 20 },
    { headers: { range: 'bytes=-5' }, status: 206, from: n - 5, to: n },
    { headers: { range: `bytes=0-${n + 100}` }, status: 206, from: 0, to: n },
    { headers: { range: 'bytes=100-', 'if-range': etag }, status: 206, from: 100, to: n },
    { headers: { range: 'bytes=100-', 'if-range': other ?? '' }, status: 200, from: 0, to: n },
    { headers: { range: 'bytes=100-', 'if-range': 'Tue, 15 Dec 2026 10:00:00 GMT' }, status: 200, from: 0, to: n },
    { headers: { range: 'bytes=1-2,5-6' }, status: 200, from: 0, to: n },
    { headers: { range: 'pages=1-2' }, status: 200, from: 0, to: n },
    { headers: { 'if-range': etag }, status: 200, from: 0, to: n },
  ];
  for (const c of cases) {
    const got = await fetchBytes(url, c.headers);
    const label = JSON.stringify(c.headers);
    assert.equal(got.status, c.status, label);
    assert.deepEqual(got.body, whole.body.subarray(c.from, c.to), label);
    assert.equal(got.headers.get('content-length'), String(c.to - c.from), label);
    assert.equal(got.headers.get('content-range'), c.status === 206 ? `bytes ${c.from}-${c.to - 1}/${n}` : null, label);
  }
  const past = await fetchBytes(url, { range: `bytes=${n}-` });
  assert.equal(past.status, 416);
  assert.equal(past.headers.get('content-range'), `bytes */${n}`);
});

test('the range rule on its own', () => {
  const tag = '"t"';
  /** @type {[string | undefined, string | undefined, unknown][]} */
  const cases = [
    [undefined, undefined, null],
    ['bytes=0-', undefined, { start: 0, end: 9 }],
    ['bytes=5-3', undefined, null],
    ['bytes=-0', undefined, 'unsatisfiable'],
    ['bytes=-20', undefined, { start: 0, end: 9 }],
    ['bytes=10-', undefined, 'unsatisfiable'],
    ['bytes=-', undefined, null],
    ['bytes=3-', '"t"', { start: 3, end: 9 }],
    ['bytes=3-', 'W/"t"', null],
  ];
  for (const [range, ifRange, expected] of cases) assert.deepEqual(requestedRange(range, ifRange, tag, 10), expected, `${range} ${ifRange}`);
});

test('test hook: a download is cut at half once, resumes with a range, and the log shows each byte sent once', async () => {
  const url = await linkOf('castle-escape', '2.1.0');
  const whole = (await fetchBytes(url)).body;
  const half = Math.floor(whole.length / 2);
  const cutOnce = () => fetch(`${server.url}/dev/games/castle-escape/versions/2.1.0/cut-once`, { method: 'PUT' });
  assert.equal((await cutOnce()).status, 200);
  const logBefore = (await sentLog()).length;

  const first = await fetchBytes(url);
  assert.equal(first.status, 200);
  assert.equal(first.headers.get('content-length'), String(whole.length));
  assert.ok(first.broken, 'the connection ends before the announced length');
  assert.deepEqual(first.body, whole.subarray(0, half));

  const rest = await fetchBytes(url, { range: `bytes=${half}-`, 'if-range': first.headers.get('etag') ?? '' });
  assert.equal(rest.status, 206);
  assert.ok(!rest.broken, 'only one answer is cut');
  assert.deepEqual(Buffer.concat([first.body, rest.body]), whole);

  const sent = (await sentLog()).slice(logBefore);
  assert.deepEqual(sent, [
    { game: 'castle-escape', version: '2.1.0', status: 200, range: `0-${half - 1}`, cut: true },
    { game: 'castle-escape', version: '2.1.0', status: 206, range: `${half}-${whole.length - 1}`, cut: false },
  ]);
  assert.equal((await fetch(`${server.url}/dev/games/castle-escape/versions/9.9.9/cut-once`, { method: 'PUT' })).status, 404);
});

test('test hook: the cut and the log of downloads exist only with test hooks', async () => {
  const plain = await startTestServer();
  try {
    assert.equal((await fetch(`${plain.url}/dev/downloads`)).status, 404);
    assert.equal((await fetch(`${plain.url}/dev/games/neon-rally/versions/1.0.0/cut-once`, { method: 'PUT' })).status, 404);
  } finally {
    await plain.close();
  }
});

test('test hook: a damaged version downloads whole and matches its manifest, but its entry fails its CRC', async () => {
  const damage = (/** @type {boolean} */ enabled) => fetch(`${server.url}/dev/games/orbit-painter/versions/1.2.0/damaged`, {
    method: 'PUT', headers: { 'content-type': 'application/json' }, body: JSON.stringify({ enabled }),
  });
  const manifest = () => user.data(user.get('/api/games/orbit-painter/manifest?version=1.2.0'));
  const good = await manifest();
  const goodBytes = (await fetchBytes(good.download_url)).body;
  assert.equal((await damage(true)).status, 200);
  const bad = await manifest();
  const badBytes = (await fetchBytes(bad.download_url)).body;
  assert.equal(bad.sha256, createHash('sha256').update(badBytes).digest('hex'));
  assert.notEqual(bad.sha256, good.sha256);
  assert.equal(badBytes.length, goodBytes.length);
  assert.equal(badBytes.readUInt32LE(0), 0x04034b50, 'still a ZIP');
  const entries = readZip(badBytes);
  assert.notEqual(crc32(entries[0].data), entries[0].crc, 'the first entry fails its CRC');
  assert.deepEqual(entries.slice(1), readZip(goodBytes).slice(1), 'the other entries are whole');
  await damage(false);
  assert.deepEqual((await fetchBytes((await manifest()).download_url)).body, goodBytes);
});
