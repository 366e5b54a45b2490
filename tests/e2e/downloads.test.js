// Downloads a venue can trust, from the Library: installs wait their turn in a queue, a
// waiting one can be taken out, a running one cancelled from its card, a damaged update
// leaves the installed version playable, and a download cut at half asks only for the rest.

import assert from 'node:assert/strict';
import fs from 'node:fs/promises';
import { describe, test } from 'node:test';
import { action, card } from './lib/library.js';
import { exists, signInAsOwner, suiteScenarios } from './lib/scenario.js';

const INSTALL_TIMEOUT = 30_000;
// A retry after a cut connection waits this long instead of seconds.
const MACHINE_ENV = { QUORIX_DOWNLOAD_RETRY_MS: '50' };

const scenario = suiteScenarios();

async function devHook(api, method, path, body) {
  const init = method === 'GET' ? {} : { headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body ?? {}) };
  const res = await fetch(`${api.url}${path}`, { method, ...init });
  const text = await res.text();
  assert.ok(res.ok, `${method} ${path}: ${res.status} ${text}`);
  return JSON.parse(text).data;
}

/** What each answer of a game archive sent, as the dev server logs it. */
const sentLog = (api) => devHook(api, 'GET', '/dev/downloads');

/**
 * Every install_event the machine sends, in order, as "id status", read from the
 * headless host's event stream until `stop`.
 */
async function recordInstallEvents(host) {
  const seen = [];
  const controller = new AbortController();
  const res = await fetch(`${host.origin}/api/events`, { headers: { 'X-Quorix-Token': host.token }, signal: controller.signal });
  assert.equal(res.status, 200);
  const reading = (async () => {
    let buffer = '';
    const decoder = new TextDecoder();
    try {
      for await (const chunk of res.body) {
        buffer += decoder.decode(chunk, { stream: true });
        let end;
        while ((end = buffer.indexOf('\n\n')) >= 0) {
          const data = buffer.slice(0, end).split('\n').filter((l) => l.startsWith('data:')).map((l) => l.slice(5).trim()).join('\n');
          buffer = buffer.slice(end + 2);
          if (!data) continue;
          const { event, payload } = JSON.parse(data);
          if (event === 'install_event') seen.push(`${payload.id} ${payload.status}`);
        }
      }
    } catch (e) {
      if (e.name !== 'AbortError') throw e;
    }
  })();
  return {
    seen,
    async stop() {
      controller.abort();
      await reading;
    },
  };
}

async function readRecord(gameFile, gameId) {
  return JSON.parse(await fs.readFile(gameFile(gameId, 'game.json'), 'utf8'));
}

describe('downloads', () => {
  test('installs run one after another, and a waiting one taken out of the queue never downloads', async () => {
    await scenario('downloads-queue', async (env) => {
      const { page, api, host, gameFile, shot } = env;
      await devHook(api, 'POST', '/dev/games', { id: 'kart-arena', name: 'Kart Arena' });
      // The first download takes about seven seconds, so that the others still wait when the
      // operator acts; the others take about three, so that running at once would show.
      for (const [id, version, interval] of [['neon-rally', '1.1.0', 300], ['orbit-painter', '1.10.0', 120], ['castle-escape', '2.1.0', 120]]) {
        await devHook(api, 'PUT', `/dev/games/${id}/versions/${version}/throttle`, { chunk_bytes: 64, interval_ms: interval });
      }
      const events = await recordInstallEvents(host);
      await signInAsOwner(env);
      // Kart Arena is asked for second: it waits while the first one downloads, whatever the machine's pace.
      const names = ['Neon Rally', 'Kart Arena', 'Orbit Painter', 'Castle Escape VR'];
      for (const name of names) await (await action(page, name, 'Install')).click();

      const kart = card(page, 'Kart Arena');
      await kart.getByText(/^Waiting \(no\. 1\)$/).waitFor();
      // Waiting, not downloading at 0 %.
      await kart.getByRole('button', { name: 'Waiting', exact: true }).waitFor();
      assert.equal(await kart.getByRole('progressbar').count(), 0);
      await shot('downloads-queue.png');
      await kart.getByRole('button', { name: 'Remove from the queue' }).click();
      await action(page, 'Kart Arena', 'Install');
      assert.equal(await kart.getByRole('alert').count(), 0, 'taken out of the queue, the card is as it was, with no error');
      for (const name of ['Neon Rally', 'Orbit Painter', 'Castle Escape VR']) await action(page, name, 'Play', INSTALL_TIMEOUT);
      await events.stop();

      const lifecycle = events.seen.filter((e) => / (downloading|done|cancelled|error)$/.test(e));
      assert.deepEqual(lifecycle.filter((e) => !e.startsWith('kart-arena')), [
        'neon-rally downloading', 'neon-rally done',
        'orbit-painter downloading', 'orbit-painter done',
        'castle-escape downloading', 'castle-escape done',
      ], 'one download at a time, in the order they were asked for');
      assert.deepEqual(lifecycle.filter((e) => e.startsWith('kart-arena')), ['kart-arena cancelled']);
      assert.equal(await exists(gameFile('kart-arena')), false);
      const log = await sentLog(api);
      assert.deepEqual(log.filter((r) => r.game === 'kart-arena'), [], 'the cancelled install asked for nothing');
      assert.deepEqual([...new Set(log.map((r) => r.game))], ['neon-rally', 'orbit-painter', 'castle-escape']);
    }, { env: MACHINE_ENV });
  });

  test('a running download is cancelled from its card, which goes back to Install with nothing left behind', async () => {
    await scenario('downloads-cancel', async (env) => {
      const { page, api, host, gameFile, shot } = env;
      await devHook(api, 'PUT', '/dev/games/neon-rally/versions/1.1.0/throttle', { chunk_bytes: 64, interval_ms: 300 });
      const events = await recordInstallEvents(host);
      await signInAsOwner(env);
      await (await action(page, 'Neon Rally', 'Install')).click();
      const neon = card(page, 'Neon Rally');
      await neon.getByRole('progressbar').waitFor();
      await shot('downloads-cancel.png');
      await neon.getByRole('button', { name: 'Cancel download' }).click();
      await action(page, 'Neon Rally', 'Install', INSTALL_TIMEOUT);
      assert.equal(await neon.getByRole('alert').count(), 0, 'a cancel is no error');
      await events.stop();
      assert.deepEqual(events.seen.filter((e) => / (downloading|done|cancelled|error)$/.test(e)), ['neon-rally downloading', 'neon-rally cancelled']);
      assert.equal(await exists(gameFile('neon-rally')), false);
    }, { env: MACHINE_ENV });
  });

  test('a damaged update leaves the installed version whole, and Play still starts it', async () => {
    await scenario('downloads-damaged-update', async (env) => {
      const { page, api, gameFile, shot } = env;
      await signInAsOwner(env);
      await (await action(page, 'Neon Rally', 'Install')).click();
      await action(page, 'Neon Rally', 'Play', INSTALL_TIMEOUT);
      const before = await readRecord(gameFile, 'neon-rally');
      const infoBefore = await fs.readFile(gameFile('neon-rally', 'game-info.txt'), 'utf8');

      await devHook(api, 'POST', '/dev/games/neon-rally/versions', { version: '1.2.0' });
      await devHook(api, 'PUT', '/dev/games/neon-rally/versions/1.2.0/damaged', { enabled: true });
      await page.getByRole('button', { name: 'Refresh' }).click();
      await (await action(page, 'Neon Rally', 'Update')).click();
      await card(page, 'Neon Rally').getByRole('alert').filter({ hasText: /^Échec de l'extraction \(code \d+\)$/ }).waitFor({ timeout: INSTALL_TIMEOUT });
      await shot('downloads-damaged-update.png');

      assert.deepEqual(await readRecord(gameFile, 'neon-rally'), before);
      assert.equal(await fs.readFile(gameFile('neon-rally', 'game-info.txt'), 'utf8'), infoBefore);
      const leftovers = (await fs.readdir(env.host.gamesDir)).filter((n) => n.includes('.staging-'));
      assert.deepEqual(leftovers, [], 'nothing of the update is left beside the game');

      await (await action(page, 'Neon Rally', 'Play')).click();
      const marker = gameFile('neon-rally', 'launch-marker.txt');
      const end = Date.now() + 10_000;
      let text = '';
      while (!text.includes('\ncwd=') && Date.now() < end) {
        text = await fs.readFile(marker, 'utf8').catch(() => '');
        await new Promise((r) => setTimeout(r, 100));
      }
      assert.match(text, /^game=neon-rally\nname=Neon Rally\nversion=1\.1\.0\n/);
    });
  });

  test('a download cut at half resumes, and the server never sends the first half twice', async () => {
    await scenario('downloads-resume', async (env) => {
      const { page, api, gameFile } = env;
      await devHook(api, 'PUT', '/dev/games/castle-escape/versions/2.1.0/cut-once');
      await signInAsOwner(env);
      await (await action(page, 'Castle Escape VR', 'Install')).click();
      await action(page, 'Castle Escape VR', 'Play', INSTALL_TIMEOUT);
      assert.equal((await readRecord(gameFile, 'castle-escape')).version, '2.1.0');

      const log = (await sentLog(api)).filter((r) => r.game === 'castle-escape');
      assert.equal(log.length, 2, JSON.stringify(log));
      const [first, rest] = log;
      assert.deepEqual([first.status, first.cut, rest.status, rest.cut], [200, true, 206, false]);
      const [, firstEnd] = first.range.split('-').map(Number);
      const [restStart, restEnd] = rest.range.split('-').map(Number);
      assert.equal(first.range.split('-')[0], '0');
      assert.equal(restStart, firstEnd + 1, 'the second answer starts where the first was cut');
      assert.equal(firstEnd + 1, Math.floor((restEnd + 1) / 2), 'the cut was at half the file');
    }, { env: MACHINE_ENV });
  });
});
