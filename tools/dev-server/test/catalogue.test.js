import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { DEMO_GAMES } from '../src/demo.js';
import { LARGE_DEMO_GAMES } from '../src/large_games.js';
import { Client, readZip, startTestServer } from './helpers.js';

/** @typedef {import('./helpers.js').Row} Row */

test('--seed-games fills the catalogue up to that many games, demo games first, each installable', async () => {
  const server = await startTestServer(['--seed', '--seed-games', '100']);
  try {
    const user = new Client(server.url);
    await user.signIn('member@demo.quorix.test', 'quorix-demo');
    const games = await user.data(user.get('/api/games'));
    assert.equal(games.length, 100);
    assert.deepEqual(games.slice(0, DEMO_GAMES.length).map((/** @type {Row} */ g) => g.id), DEMO_GAMES.map((g) => g.id));
    assert.equal(new Set(games.map((/** @type {Row} */ g) => g.id)).size, 100, 'ids are unique');
    assert.equal(new Set(games.map((/** @type {Row} */ g) => g.name)).size, 100, 'names are unique');
    assert.ok(games.filter((/** @type {Row} */ g) => g.name.includes('Écran')).length >= 5, 'some names carry accents');
    const last = games.at(-1);
    const m = await user.data(user.get(`/api/games/${last.id}/manifest`));
    assert.equal(m.version, last.current_version);
    assert.equal((await fetch(m.download_url)).status, 200);
  } finally {
    await server.close();
  }
});

test('without --seed-games the catalogue holds the demo games only', async () => {
  const server = await startTestServer(['--seed']);
  try {
    const user = new Client(server.url);
    await user.signIn('member@demo.quorix.test', 'quorix-demo');
    assert.equal((await user.data(user.get('/api/games'))).length, DEMO_GAMES.length);
  } finally {
    await server.close();
  }
});

test('--large-games adds large games, made on first request, announced by their hash and sent at a pace', async () => {
  const server = await startTestServer(['--seed', '--large-games']);
  try {
    const user = new Client(server.url);
    await user.signIn('member@demo.quorix.test', 'quorix-demo');
    const ids = (await user.data(user.get('/api/games'))).map((/** @type {Row} */ g) => g.id);
    assert.deepEqual(ids.slice(DEMO_GAMES.length), LARGE_DEMO_GAMES.map((g) => g.id));
    const smallest = LARGE_DEMO_GAMES[0];
    const m = await user.data(user.get(`/api/games/${smallest.id}/manifest`));
    const started = Date.now();
    const body = Buffer.from(await (await fetch(m.download_url)).arrayBuffer());
    const seconds = (Date.now() - started) / 1000;
    assert.ok(body.length > smallest.sizeMib * 1024 * 1024, `${body.length} bytes`);
    assert.equal(createHash('sha256').update(body).digest('hex'), m.sha256);
    assert.ok(seconds >= (smallest.sizeMib / 4) * 0.8, `sent in ${seconds} s`);
    assert.ok(readZip(body).some((e) => e.name === 'bin/start.sh'));
  } finally {
    await server.close();
  }
});
