import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Client, startTestServer } from './helpers.js';


/**
 * Checks the package with the minisign tool and unpacks it.
 * @param {Buffer} bytes @param {string} signature @param {string} publicKeyB64
 * @returns {{ verified: boolean, files: Record<string, string> }}
 */
function verifyAndUnpack(bytes, signature, publicKeyB64) {
  const dir = mkdtempSync(join(tmpdir(), 'launcher-test-'));
  try {
    writeFileSync(join(dir, 'pkg.tar.gz'), bytes);
    writeFileSync(join(dir, 'pkg.tar.gz.minisig'), signature);
    writeFileSync(join(dir, 'update.pub'), Buffer.from(publicKeyB64, 'base64'));
    const verified = spawnSync('minisign', ['-V', '-q', '-p', 'update.pub', '-m', 'pkg.tar.gz'], { cwd: dir }).status === 0;
    /** @type {Record<string, string>} */
    const files = {};
    if (spawnSync('bsdtar', ['-xf', 'pkg.tar.gz'], { cwd: dir }).status === 0) {
      for (const name of ['bin/VERSION', 'share/quorix/ui/index.html']) files[name] = readFileSync(join(dir, name), 'utf8');
    }
    return { verified, files };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('the update host offers signed launcher releases', async (t) => {
  const server = await startTestServer(['--seed', '--test-hooks']);
  t.after(() => server.close());
  const client = new Client(server.url);

  const key = server.updaterPublicKey;
  assert.ok(key, 'the seeded server has an update key');
  assert.equal(key.length, 152);
  const [comment, keyLine] = Buffer.from(key, 'base64').toString('utf8').trimEnd().split('\n');
  assert.match(comment, /^untrusted comment: /);
  const raw = Buffer.from(keyLine, 'base64');
  assert.equal(raw.length, 42);
  assert.equal(raw.subarray(0, 2).toString(), 'Ed');

  /** @param {string} version @param {boolean} good */
  const expectRelease = async (version, good) => {
    const manifest = (await client.get('/launcher/latest.json')).json;
    assert.equal(manifest.version, version);
    assert.deepEqual(Object.keys(manifest.packages), ['linux-x86_64']);
    const { url, signature } = manifest.packages['linux-x86_64'];
    assert.ok(url.startsWith(`${server.url}/launcher/packages/`), url);
    const res = await fetch(url);
    assert.equal(res.status, 200);
    const { verified, files } = verifyAndUnpack(Buffer.from(await res.arrayBuffer()), signature, key);
    assert.equal(verified, good, `${version} signature`);
    if (good) {
      assert.equal(files['bin/VERSION'], `${version}\n`);
      assert.match(files['share/quorix/ui/index.html'], new RegExp(`Quorix ${version.replace(/\./g, '\\.')}`));
    }
    return manifest;
  };

  await expectRelease('1.0.0', true);

  const published = await client.data(client.post('/dev/launcher/releases', { version: '1.2.0', notes: 'Corrections' }));
  assert.equal(published.version, '1.2.0');
  const manifest = await expectRelease('1.2.0', true);
  assert.equal(manifest.notes, 'Corrections');
  assert.ok(!Number.isNaN(Date.parse(manifest.date)), manifest.date);

  await client.data(client.post('/dev/launcher/releases', { version: '1.3.0', tamper: true }));
  await expectRelease('1.3.0', false);

  assert.equal((await client.post('/dev/launcher/releases', { version: '1.2.0' })).status, 409);
  assert.equal((await client.get('/launcher/packages/nothing.tar.gz')).status, 404);
});

test('without seeding there is no release and no key', async (t) => {
  const server = await startTestServer([]);
  t.after(() => server.close());
  assert.equal(server.updaterPublicKey, null);
  assert.equal((await new Client(server.url).get('/launcher/latest.json')).status, 404);
});
