import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { JOIN_CODE_PATTERN, newJoinCode, normalizeJoinCode } from '../src/joincode.js';
import { Client, UI_ORIGIN, freshEmail, startTestServer } from './helpers.js';

/** @typedef {import('./helpers.js').Row} Row */

/** @type {Awaited<ReturnType<typeof startTestServer>>} */
let server;
before(async () => { server = await startTestServer(['--seed']); });
after(() => server.close());

test('join codes are six characters A-Z and 0-9 drawn at random', () => {
  const codes = Array.from({ length: 2000 }, newJoinCode);
  for (const code of codes) assert.match(code, JOIN_CODE_PATTERN);
  assert.ok(new Set(codes).size > 1990, 'codes repeat too often');
  const seen = new Set(codes.join(''));
  assert.equal(seen.size, 36, 'every letter and digit occurs');
});

test('typed join codes are reduced to their stored form', () => {
  const cases = [['abc-123', 'ABC123'], [' ABC 123 ', 'ABC123'], ['ABC123', 'ABC123'], ['ab-c1', null], ['ABC1234', null], ['ABC-12!', null], [42, null]];
  for (const [typed, expected] of cases) assert.equal(normalizeJoinCode(typed), expected, String(typed));
});

test('registration with a new organization makes the user its owner', async () => {
  const c = new Client(server.url);
  const { email, setup } = await c.register({ name: 'Alice Owner', setup: { org_name: '  Arcade Nord  ' } });
  assert.equal(setup?.status, 200, setup?.text);
  const me = await c.data(c.get('/api/user/me'));
  assert.equal(me.user.email, email);
  assert.equal(me.user.name, 'Alice Owner');
  assert.ok(!Number.isNaN(Date.parse(me.user.created_at)));
  assert.equal(me.organization.name, 'Arcade Nord');
  assert.match(me.organization.join_code, JOIN_CODE_PATTERN);
  assert.equal(me.role, 'owner');
  assert.deepEqual(me.organization, setup.json.data.organization);
});

test('registration with a join code joins that organization as a member', async () => {
  const founder = new Client(server.url);
  const { setup } = await founder.register({ setup: { org_name: 'Joinable' } });
  const org = setup?.json.data.organization;

  const joiner = new Client(server.url);
  const joined = await joiner.register({ setup: { join_code: org.join_code } });
  assert.equal(joined.setup?.status, 200, joined.setup?.text);
  const me = await joiner.data(joiner.get('/api/user/me'));
  assert.equal(me.organization.id, org.id);
  assert.equal(me.role, 'member');

  const members = await founder.data(founder.get('/api/user/organization/members'));
  assert.deepEqual(members.map((/** @type {Row} */ m) => m.role), ['owner', 'member']);
  assert.equal(members[1].email, joined.email);
});

test('set-up refusals leave the user without an organization', async () => {
  const cases = [
    { name: 'unknown code', body: { join_code: 'ZZZZZ9' }, status: 404 },
    { name: 'hyphenated code', body: { join_code: 'ABC-123' }, status: 400 },
    { name: 'lower-case code', body: { join_code: 'abc123' }, status: 400 },
    { name: 'short code', body: { join_code: 'ABC12' }, status: 400 },
    { name: 'both members', body: { org_name: 'X', join_code: 'ABC123' }, status: 400 },
    { name: 'neither member', body: {}, status: 400 },
    { name: 'blank name', body: { org_name: '   ' }, status: 400 },
  ];
  const c = new Client(server.url);
  await c.register();
  for (const { name, body, status } of cases) {
    const res = await c.post('/api/user/setup', body);
    assert.equal(res.status, status, `${name}: ${res.text}`);
    assert.equal(res.json.success, false, name);
  }
  assert.equal((await c.data(c.get('/api/user/me'))).organization, null);
});

test('a sign-up naming a join code makes the account only when an organization has that code', async () => {
  const founder = new Client(server.url);
  const { setup } = await founder.register({ setup: { org_name: 'Checked Code' } });
  const code = setup?.json.data.organization.join_code;
  const cases = [
    { name: 'unknown code', join_code: 'ZZZZZ9', status: 404, code: 'UNKNOWN_JOIN_CODE', created: false },
    { name: 'malformed code', join_code: 'AB-1', status: 400, code: 'INVALID_JOIN_CODE', created: false },
    { name: 'known code, typed with a hyphen', join_code: `${code.slice(0, 3).toLowerCase()}-${code.slice(3)}`, status: 200, created: true },
  ];
  for (const c of cases) {
    const email = freshEmail('joiner');
    const password = 'correct horse 1';
    const client = new Client(server.url);
    const res = await client.post('/api/auth/sign-up/email', { name: 'Joiner', email, password, join_code: c.join_code },
      { headers: { origin: UI_ORIGIN } });
    assert.equal(res.status, c.status, `${c.name}: ${res.text}`);
    if (c.code) assert.equal(res.json.code, c.code, c.name);
    const signIn = await new Client(server.url).post('/api/auth/sign-in/email', { email, password }, { headers: { origin: UI_ORIGIN } });
    assert.equal(signIn.status === 200, c.created, `${c.name}: the account exists only when the code is known`);
  }
});

test('a second set-up is refused', async () => {
  const c = new Client(server.url);
  await c.register({ setup: { org_name: 'First' } });
  const again = await c.post('/api/user/setup', { org_name: 'Second' });
  assert.equal(again.status, 409);
  assert.equal((await c.data(c.get('/api/user/me'))).organization.name, 'First');
});

test('a password-reset request answers the same for known and unknown addresses', async () => {
  const ask = async (/** @type {string} */ email) => {
    const res = await fetch(`${server.url}/api/auth/request-password-reset`, {
      method: 'POST', headers: { 'content-type': 'application/json', origin: UI_ORIGIN }, body: JSON.stringify({ email }),
    });
    return { status: res.status, body: await res.text() };
  };
  const before = server.mails.length;
  const known = await ask('owner@demo.quorix.test');
  const unknown = await ask(freshEmail('nobody'));
  assert.equal(known.status, 200);
  assert.deepEqual(unknown, known);

  const mails = server.mails.slice(before);
  assert.equal(mails.length, 1, 'one mail, for the existing account only');
  assert.match(mails[0], /owner@demo\.quorix\.test: http:\/\/127\.0\.0\.1:\d+\/api\/auth\/reset-password\/\S+/);
});
