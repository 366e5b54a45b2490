import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { createHash } from 'node:crypto';
import { Client, startTestServer } from './helpers.js';

/** @typedef {import('./helpers.js').Row} Row */

/** @type {Awaited<ReturnType<typeof startTestServer>>} */
let server;
before(async () => { server = await startTestServer(); });
after(() => server.close());

/** A signed-up user with a registered machine. */
async function registeredMachine(machineId = `machine-${Math.random().toString(36).slice(2)}`) {
  const user = new Client(server.url);
  const { email } = await user.register({ setup: { org_name: 'Machines Inc' } });
  const { machine_token: token } = await user.data(user.post('/api/user/machines/register', { machine_id: machineId, label: 'VENUE-PC-01' }));
  return { user, email, machineId, token };
}

/** @param {string} machineId @param {string} token */
async function machineSignIn(machineId, token) {
  const c = new Client(server.url);
  const res = await c.post('/api/machine-auth/login', { machine_id: machineId, machine_token: token });
  return { client: c, res };
}

test('machine sign-in opens the same cookie session as a password sign-in', async () => {
  const { email, machineId, token } = await registeredMachine();
  assert.match(token, /^[A-Za-z0-9_-]{43}$/, '32 random bytes');

  const { client, res } = await machineSignIn(machineId, token);
  assert.equal(res.status, 200, res.text);
  assert.equal(res.json.success, true);
  assert.equal(res.json.data.user.email, email);
  assert.match(res.headers.get('set-cookie') ?? '', /better-auth\.session_token=[^;]+;.*HttpOnly/i);

  const session = await client.get('/api/auth/get-session');
  assert.equal(session.json?.user?.email, email);
  const me = await client.data(client.get('/api/user/me'));
  assert.equal(me.user.email, email);
  assert.equal(me.organization.name, 'Machines Inc');
});

test('refused machine sign-ins say "invalid" and open no session', async () => {
  const { machineId, token } = await registeredMachine();
  const cases = [
    { name: 'wrong token', body: { machine_id: machineId, machine_token: token.slice(0, -2) + 'xx' } },
    { name: 'unknown machine', body: { machine_id: 'never-registered', machine_token: token } },
    { name: 'no token', body: { machine_id: machineId } },
    { name: 'token of another type', body: { machine_id: machineId, machine_token: 12 } },
  ];
  for (const { name, body } of cases) {
    const c = new Client(server.url);
    const res = await c.post('/api/machine-auth/login', body);
    assert.equal(res.status, 401, `${name}: ${res.text}`);
    assert.equal(res.json.success, false, name);
    assert.match(res.json.error.toLowerCase(), /invalid|unauthorized|credentials/, name);
    assert.equal(res.headers.get('set-cookie'), null, name);
    assert.equal((await c.get('/api/user/me')).status, 401, name);
  }
});

test('registering again replaces the token; unregistering revokes it', async () => {
  const { user, machineId, token: first } = await registeredMachine();
  const { machine_token: second } = await user.data(user.post('/api/user/machines/register', { machine_id: machineId, label: 'renamed' }));
  assert.notEqual(second, first);
  assert.equal((await machineSignIn(machineId, first)).res.status, 401, 'old token refused');
  assert.equal((await machineSignIn(machineId, second)).res.status, 200, 'new token accepted');

  const other = new Client(server.url);
  await other.register();
  assert.deepEqual(await other.data(other.delete('/api/user/machines/current', { machine_id: machineId })), { removed: false },
    'another user cannot unregister it');
  assert.equal((await machineSignIn(machineId, second)).res.status, 200);

  assert.deepEqual(await user.data(user.delete('/api/user/machines/current', { machine_id: machineId })), { removed: true });
  assert.equal((await machineSignIn(machineId, second)).res.status, 401, 'revoked');
});

test('machine registration needs a session and a machine id', async () => {
  const anonymous = new Client(server.url);
  assert.equal((await anonymous.post('/api/user/machines/register', { machine_id: 'm', label: 'x' })).status, 401);
  const { user } = await registeredMachine();
  assert.equal((await user.post('/api/user/machines/register', { label: 'x' })).status, 400);
  assert.equal((await user.delete('/api/user/machines/current', {})).status, 400);
});

test('machine tokens are stored only as SHA-256 digests', async () => {
  const { machineId, token } = await registeredMachine();
  const row = /** @type {Row} */ (server.store.db.prepare('SELECT * FROM machine WHERE machine_id = ?').get(machineId));
  assert.equal(row.token_hash, createHash('sha256').update(token).digest('hex'));
  const dump = JSON.stringify(server.store.db.prepare('SELECT * FROM machine').all());
  assert.equal(dump.includes(token), false);
});
