import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { Client, UI_ORIGIN, startTestServer } from './helpers.js';

/** @type {Awaited<ReturnType<typeof startTestServer>>} */
let server;
/** @type {Client} */
let owner;

before(async () => {
  server = await startTestServer(['--seed']);
  owner = new Client(server.url);
  await owner.signIn('owner@demo.quorix.test', 'quorix-demo');
});
after(() => server.close());

/** @param {{ status: number, json: any }} res @param {number} status */
function assertFailure(res, status) {
  assert.equal(res.status, status);
  assert.equal(res.json.success, false);
  assert.equal(typeof res.json.error, 'string');
  assert.ok(res.json.error.length > 0);
  assert.equal('data' in res.json, false);
}

test('successful calls answer { success: true, data }', async () => {
  for (const path of ['/api/user/me', '/api/games', '/api/user/organization/members', '/health']) {
    const res = await owner.get(path);
    assert.equal(res.status, 200, path);
    assert.equal(res.json.success, true, path);
    assert.notEqual(res.json.data, undefined, path);
    assert.equal('error' in res.json, false, path);
  }
});

test('every failure answers { success: false, error } with a fitting status', async () => {
  const anonymous = new Client(server.url);
  const cases = [
    { name: 'unknown API path', call: () => owner.get('/api/nothing-here'), status: 404 },
    { name: 'unknown game', call: () => owner.get('/api/games/no-such-game/manifest'), status: 404 },
    { name: 'unknown version', call: () => owner.get('/api/games/neon-rally/manifest?version=9.9.9'), status: 404 },
    { name: 'no session', call: () => anonymous.get('/api/user/me'), status: 401 },
    { name: 'no session on games', call: () => anonymous.get('/api/games'), status: 401 },
    { name: 'body not JSON', call: () => owner.request('PUT', '/api/user/organization', { raw: '{name:', headers: { 'content-type': 'application/json' } }), status: 400 },
    { name: 'JSON array body', call: () => owner.put('/api/user/organization', ['x']), status: 400 },
    { name: 'form body', call: () => owner.request('PUT', '/api/user/organization', { raw: 'name=x', headers: { 'content-type': 'application/x-www-form-urlencoded' } }), status: 415 },
    { name: 'missing member', call: () => owner.put('/api/user/organization', {}), status: 400 },
    { name: 'foreign page origin', call: () => owner.put('/api/user/organization', { name: 'Pwned' }, { headers: { origin: 'http://evil.test' } }), status: 403 },
  ];
  for (const c of cases) {
    await test(c.name, async () => assertFailure(await c.call(), c.status));
  }
  assert.equal((await owner.data(owner.get('/api/user/me'))).organization.name, 'Quorix Demo Arcade', 'refused rename left the name alone');
});

test('CORS admits the configured UI origin with credentials and no other', async () => {
  const preflight = (/** @type {string} */ origin) => fetch(`${server.url}/api/user/organization`, {
    method: 'OPTIONS',
    headers: { origin, 'access-control-request-method': 'PUT', 'access-control-request-headers': 'content-type' },
  });
  const allowed = await preflight(UI_ORIGIN);
  assert.equal(allowed.headers.get('access-control-allow-origin'), UI_ORIGIN);
  assert.equal(allowed.headers.get('access-control-allow-credentials'), 'true');
  assert.match(allowed.headers.get('access-control-allow-methods') ?? '', /PUT/);

  const refused = await preflight('http://evil.test');
  assert.equal(refused.headers.get('access-control-allow-origin'), null);

  const simple = await owner.get('/api/user/me', { headers: { origin: UI_ORIGIN } });
  assert.equal(simple.headers.get('access-control-allow-origin'), UI_ORIGIN);
});
