import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { DEFAULT_DEMO_PASSWORD, parseConfig } from '../src/config.js';

/** @typedef {import('./helpers.js').Row} Row */

const MAIN = fileURLToPath(new URL('../src/main.js', import.meta.url));

test('options and their environment twins', () => {
  const cases = [
    { argv: [], env: {}, expect: { port: 0, db: null, uiOrigins: [], seed: false, testHooks: false, demoPassword: DEFAULT_DEMO_PASSWORD, cookieSameSite: 'lax' } },
    { argv: ['--port', '4100', '--db=/tmp/x.db'], env: { PORT: '9' }, expect: { port: 4100, db: '/tmp/x.db' } },
    { argv: [], env: { PORT: '4101', DEV_SERVER_DB: '/tmp/y.db', SEED: '1', TEST_HOOKS: 'true' }, expect: { port: 4101, db: '/tmp/y.db', seed: true, testHooks: true } },
    {
      argv: ['--ui-origin', 'http://a:1,http://b:2/', '--ui-origin=app://localhost'], env: { UI_ORIGINS: 'http://c:3' },
      expect: { uiOrigins: ['http://c:3', 'http://a:1', 'http://b:2', 'app://localhost'] },
    },
    { argv: ['--seed-only', '--demo-password', 'pw-123456'], env: { DEV_SERVER_DB: '/tmp/z.db' }, expect: { seed: true, seedOnly: true, demoPassword: 'pw-123456' } },
    { argv: ['--public-origin', 'http://host:8/', '--cookie-same-site', 'None'], env: {}, expect: { publicOrigin: 'http://host:8', cookieSameSite: 'none' } },
    { argv: [], env: {}, expect: { seedGames: 0 } },
    { argv: ['--seed-games', '100'], env: { SEED_GAMES: '7' }, expect: { seedGames: 100 } },
    { argv: [], env: { SEED_GAMES: '7' }, expect: { seedGames: 7 } },
  ];
  for (const { argv, env, expect } of cases) {
    const config = parseConfig(argv, env);
    for (const [key, value] of Object.entries(expect)) assert.deepEqual(/** @type {Record<string, unknown>} */ (config)[key], value, `${argv.join(' ')} → ${key}`);
  }
});

test('invalid options are refused', () => {
  for (const argv of [['--port', '70000'], ['--port', 'x'], ['--port'], ['--nope'], ['stray'], ['--seed=1'], ['--cookie-same-site', 'strict'], ['--link-ttl', '0'], ['--seed-only'],
    ['--seed-games', '-1'], ['--seed-games', '2.5'], ['--seed-games', 'many'], ['--seed-games', '1001']]) {
    assert.throws(() => parseConfig(argv, {}), Error, argv.join(' '));
  }
});

test('the program prints one READY line with its address and serves on it', async () => {
  const child = spawn(process.execPath, [MAIN, '--seed', '--demo-password', 'printed-pw-1'], { stdio: ['ignore', 'pipe', 'inherit'] });
  try {
    const lines = [];
    let ready;
    for await (const line of createInterface({ input: child.stdout })) {
      lines.push(line);
      if (line.startsWith('DEV_SERVER_READY ')) { ready = JSON.parse(line.slice('DEV_SERVER_READY '.length)); break; }
    }
    assert.ok(ready, lines.join('\n'));
    assert.match(ready.url, /^http:\/\/127\.0\.0\.1:\d+$/);
    assert.equal(ready.url, `http://127.0.0.1:${ready.port}`);
    assert.ok(ready.port > 0);
    const owner = ready.demo.accounts.find((/** @type {Row} */ a) => a.role === 'owner');
    assert.equal(owner.password, 'printed-pw-1');
    assert.ok(lines.some((l) => l.includes(owner.email) && l.includes('printed-pw-1')), 'credentials printed');

    const health = await fetch(`${ready.url}/health`);
    assert.equal(health.status, 200);
    const signIn = await fetch(`${ready.url}/api/auth/sign-in/email`, {
      method: 'POST', headers: { 'content-type': 'application/json', origin: ready.url },
      body: JSON.stringify({ email: owner.email, password: owner.password }),
    });
    assert.equal(signIn.status, 200, 'the printed demo account signs in');
  } finally {
    child.kill('SIGTERM');
    if (child.exitCode === null) await once(child, 'exit');
  }
  assert.equal(child.exitCode, 0, 'stops cleanly on SIGTERM');
});
