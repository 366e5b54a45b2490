import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEMO_GAMES } from '../src/demo.js';
import { Client, startTestServer } from './helpers.js';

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
