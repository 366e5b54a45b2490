import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { JOIN_CODE_PATTERN } from '../src/joincode.js';
import { MSG } from '../src/messages.js';
import { Client, startTestServer } from './helpers.js';

/** @typedef {import('./helpers.js').Row} Row */

/** @type {Awaited<ReturnType<typeof startTestServer>>} */
let server;
before(async () => { server = await startTestServer(); });
after(() => server.close());

/** An organization with an owner, an admin and two members, each with its own session. */
async function team() {
  const owner = new Client(server.url);
  const { setup } = await owner.register({ name: 'Olga Owner', setup: { org_name: 'Team' } });
  const org = setup?.json.data.organization;
  const join = async (/** @type {string} */ name) => {
    const c = new Client(server.url);
    await c.register({ name, setup: { join_code: org.join_code } });
    return c;
  };
  const [admin, member, other] = [await join('Adam Admin'), await join('Mia Member'), await join('Omar Other')];
  const idOf = async (/** @type {string} */ name) =>
    (await owner.data(owner.get('/api/user/organization/members'))).find((/** @type {Row} */ m) => m.name === name).id;
  await owner.data(owner.patch(`/api/user/organization/members/${await idOf('Adam Admin')}/role`, { role: 'admin' }));
  return { org, owner, admin, member, other, idOf };
}

test('members carry their account data, owner first', async () => {
  const { owner, member } = await team();
  const members = await member.data(member.get('/api/user/organization/members'));
  assert.deepEqual(members.map((/** @type {Row} */ m) => [m.name, m.role]),
    [['Olga Owner', 'owner'], ['Adam Admin', 'admin'], ['Mia Member', 'member'], ['Omar Other', 'member']]);
  const me = await owner.data(owner.get('/api/user/me'));
  assert.deepEqual(Object.keys(members[0]).sort(), ['email', 'id', 'image', 'name', 'role', 'user_id']);
  assert.equal(members[0].user_id, me.user.id);
  assert.equal(members[0].email, me.user.email);
});

test('owners and admins rename and regenerate the code; members may not', async () => {
  const { org, owner, admin, member } = await team();
  for (const [who, client, allowed] of /** @type {[string, Client, boolean][]} */ ([['owner', owner, true], ['admin', admin, true], ['member', member, false]])) {
    const renamed = await client.put('/api/user/organization', { name: ` Renamed by ${who} ` });
    const regenerated = await client.post('/api/user/organization/regenerate-code', {});
    if (allowed) {
      assert.equal(renamed.json.data.name, `Renamed by ${who}`);
      assert.match(regenerated.json.data.join_code, JOIN_CODE_PATTERN);
    } else {
      assert.deepEqual([renamed.status, regenerated.status], [403, 403], who);
    }
  }
  const now = await member.data(member.get('/api/user/organization'));
  assert.equal(now.name, 'Renamed by admin');
  assert.notEqual(now.join_code, org.join_code);
  const stale = new Client(server.url);
  await stale.register();
  assert.equal((await stale.post('/api/user/organization/switch', { join_code: org.join_code })).status, 404, 'old code no longer works');
});

test('only the owner changes roles and removes members, never an owner or themself', async () => {
  const { owner, admin, member, other, idOf } = await team();
  const ids = { owner: await idOf('Olga Owner'), admin: await idOf('Adam Admin'), member: await idOf('Mia Member'), other: await idOf('Omar Other') };
  const cases = [
    { who: admin, method: 'patch', target: ids.member, body: { role: 'admin' }, status: 403 },
    { who: member, method: 'patch', target: ids.other, body: { role: 'admin' }, status: 403 },
    { who: admin, method: 'delete', target: ids.member, status: 403 },
    { who: owner, method: 'patch', target: ids.owner, body: { role: 'member' }, status: 403 },
    { who: owner, method: 'delete', target: ids.owner, status: 403 },
    { who: owner, method: 'patch', target: ids.member, body: { role: 'owner' }, status: 400 },
    { who: owner, method: 'patch', target: 'no-such-member', body: { role: 'admin' }, status: 404 },
  ];
  for (const [i, c] of cases.entries()) {
    const path = `/api/user/organization/members/${c.target}${c.method === 'patch' ? '/role' : ''}`;
    const res = await (c.method === 'patch' ? c.who.patch(path, c.body) : c.who.delete(path));
    assert.equal(res.status, c.status, `case ${i}: ${res.text}`);
  }
  await owner.data(owner.patch(`/api/user/organization/members/${ids.member}/role`, { role: 'admin' }));
  await owner.data(owner.patch(`/api/user/organization/members/${ids.admin}/role`, { role: 'member' }));
  await owner.data(owner.delete(`/api/user/organization/members/${ids.other}`));
  const after = await owner.data(owner.get('/api/user/organization/members'));
  assert.deepEqual(after.map((/** @type {Row} */ m) => [m.name, m.role]), [['Olga Owner', 'owner'], ['Adam Admin', 'member'], ['Mia Member', 'admin']]);
  assert.equal((await other.get('/api/user/organization/members')).status, 403, 'removed member lost access');
  assert.equal((await other.data(other.get('/api/user/me'))).organization, null);
});

test('each refusal of a rename, a new code, a role change or a removal is an envelope error that changes nothing', async () => {
  const { org, owner, admin, member, idOf } = await team();
  // A second owner, as a database can hold: no owner removes or demotes another.
  await new Client(server.url).register({ name: 'Cora Co-owner', setup: { join_code: org.join_code } });
  const ids = {
    owner: await idOf('Olga Owner'), member: await idOf('Mia Member'), other: await idOf('Omar Other'), coOwner: await idOf('Cora Co-owner'),
  };
  server.store.setRole(ids.coOwner, 'owner');
  const rename = (/** @type {Client} */ c) => c.put('/api/user/organization', { name: 'Taken over' });
  const regenerate = (/** @type {Client} */ c) => c.post('/api/user/organization/regenerate-code', {});
  const role = (/** @type {Client} */ c, /** @type {string} */ id) => c.patch(`/api/user/organization/members/${id}/role`, { role: 'admin' });
  const remove = (/** @type {Client} */ c, /** @type {string} */ id) => c.delete(`/api/user/organization/members/${id}`);
  const cases = /** @type {[string, () => ReturnType<Client['get']>, number, string][]} */ ([
    ['member renames', () => rename(member), 403, MSG.MANAGERS_ONLY],
    ['member regenerates the code', () => regenerate(member), 403, MSG.MANAGERS_ONLY],
    ['member changes a role', () => role(member, ids.other), 403, MSG.OWNER_ONLY],
    ['member removes a member', () => remove(member, ids.other), 403, MSG.OWNER_ONLY],
    ['member removes the owner', () => remove(member, ids.owner), 403, MSG.OWNER_ONLY],
    ['admin changes a role', () => role(admin, ids.member), 403, MSG.OWNER_ONLY],
    ['admin removes a member', () => remove(admin, ids.member), 403, MSG.OWNER_ONLY],
    ['admin removes the owner', () => remove(admin, ids.owner), 403, MSG.OWNER_ONLY],
    ['owner removes themself', () => remove(owner, ids.owner), 403, MSG.OWN_MEMBERSHIP],
    ['owner demotes themself', () => role(owner, ids.owner), 403, MSG.OWN_MEMBERSHIP],
    ['owner removes another owner', () => remove(owner, ids.coOwner), 403, MSG.OWNER_PROTECTED],
    ['owner demotes another owner', () => role(owner, ids.coOwner), 403, MSG.OWNER_PROTECTED],
  ]);
  const before = { org: await owner.data(owner.get('/api/user/organization')), members: await owner.data(owner.get('/api/user/organization/members')) };
  for (const [name, call, status, error] of cases) {
    const res = await call();
    assert.equal(res.status, status, `${name}: ${res.text}`);
    assert.deepEqual(res.json, { success: false, error }, name);
  }
  assert.deepEqual(await owner.data(owner.get('/api/user/organization')), before.org, 'name and code unchanged');
  assert.deepEqual(await owner.data(owner.get('/api/user/organization/members')), before.members, 'members and roles unchanged');
});

test('members of another organization are out of reach', async () => {
  const a = await team();
  const b = await team();
  const bAdminId = await b.idOf('Adam Admin');
  assert.equal((await a.owner.delete(`/api/user/organization/members/${bAdminId}`)).status, 404);
  assert.equal((await a.owner.patch(`/api/user/organization/members/${bAdminId}/role`, { role: 'member' })).status, 404);
});

test('switching organization takes the code as typed and hands ownership on', async () => {
  const { org, owner } = await team();
  const target = new Client(server.url);
  const { setup } = await target.register({ setup: { org_name: 'Destination' } });
  const dest = setup?.json.data.organization;
  const typed = `${dest.join_code.slice(0, 3).toLowerCase()}-${dest.join_code.slice(3)}`;

  const switched = await owner.data(owner.post('/api/user/organization/switch', { join_code: typed }));
  assert.deepEqual(switched, dest);
  const me = await owner.data(owner.get('/api/user/me'));
  assert.deepEqual([me.organization.id, me.role], [dest.id, 'member']);

  const left = await target.data(target.get('/api/user/organization/members'));
  assert.equal(left.length, 2);
  const oldOrgMembers = server.store.members(org.id);
  assert.deepEqual(oldOrgMembers.map((/** @type {Row} */ m) => [m.name, m.role]), [['Adam Admin', 'owner'], ['Mia Member', 'member'], ['Omar Other', 'member']],
    'the admin became owner');

  for (const [join_code, status] of [[dest.join_code, 409], ['ZZ-ZZZ', 400], ['', 400]]) {
    assert.equal((await owner.post('/api/user/organization/switch', { join_code })).status, status, join_code);
  }
});
