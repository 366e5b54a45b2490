// The signed-in user's organization: rename, join code, members and roles,
// change of organization. Owners and admins manage the organization; only
// owners change roles or remove members.

import { Hono } from 'hono';
import { ApiError, ok } from '../envelope.js';
import { readJson, requiredText } from '../http.js';
import { normalizeJoinCode } from '../joincode.js';
import { MSG } from '../messages.js';

const MANAGERS = new Set(['owner', 'admin']);
const ASSIGNABLE_ROLES = new Set(['admin', 'member']);

/**
 * @param {import('../app.js').Services} s
 * @param {import('hono').MiddlewareHandler<import('../app.js').Env>} signedIn
 */
export function organizationRoutes(s, signedIn) {
  /** @type {Hono<import('../app.js').Env>} */
  const r = new Hono();
  r.use('*', signedIn);

  /** @param {import('hono').Context<import('../app.js').Env>} c */
  const membershipOf = (c) => {
    const m = s.store.membershipOf(c.get('user').id);
    if (!m) throw new ApiError(403, MSG.NO_ORGANIZATION);
    return m;
  };
  /** @param {import('hono').Context<import('../app.js').Env>} c */
  const managerOf = (c) => {
    const m = membershipOf(c);
    if (!MANAGERS.has(m.role)) throw new ApiError(403, MSG.MANAGERS_ONLY);
    return m;
  };
  /**
   * The member a request targets: in the caller's organization, neither the
   * caller nor an owner; the caller must be an owner.
   * @param {import('hono').Context<import('../app.js').Env>} c
   */
  const targetOf = (c) => {
    const me = membershipOf(c);
    if (me.role !== 'owner') throw new ApiError(403, MSG.OWNER_ONLY);
    const target = s.store.member(c.req.param('memberId') ?? '');
    if (!target || target.organization_id !== me.organization_id) throw new ApiError(404, MSG.MEMBER_NOT_FOUND);
    if (target.id === me.id) throw new ApiError(403, MSG.OWN_MEMBERSHIP);
    if (target.role === 'owner') throw new ApiError(403, MSG.OWNER_PROTECTED);
    return target;
  };

  r.get('/', (c) => ok(c, s.store.organization(membershipOf(c).organization_id)));

  r.put('/', async (c) => {
    const m = managerOf(c);
    const name = requiredText(await readJson(c), 'name', 100);
    return ok(c, s.store.renameOrganization(m.organization_id, name));
  });

  r.post('/regenerate-code', async (c) => {
    const m = managerOf(c);
    await readJson(c, { optional: true });
    return ok(c, s.store.regenerateJoinCode(m.organization_id));
  });

  r.get('/members', (c) => ok(c, s.store.members(membershipOf(c).organization_id)));

  r.patch('/members/:memberId/role', async (c) => {
    const target = targetOf(c);
    const { role } = await readJson(c);
    if (typeof role !== 'string' || !ASSIGNABLE_ROLES.has(role)) throw new ApiError(400, MSG.INVALID_ROLE);
    s.store.setRole(target.id, role);
    return ok(c, { id: target.id, role });
  });

  r.delete('/members/:memberId', async (c) => {
    const target = targetOf(c);
    s.store.removeMember(target.id);
    return ok(c, { id: target.id, removed: true });
  });

  r.post('/switch', async (c) => {
    const user = c.get('user');
    const code = normalizeJoinCode((await readJson(c)).join_code);
    if (!code) throw new ApiError(400, MSG.INVALID_JOIN_CODE);
    const org = s.store.organizationByJoinCode(code);
    if (!org) throw new ApiError(404, MSG.UNKNOWN_JOIN_CODE);
    const current = s.store.membershipOf(user.id);
    if (current?.organization_id === org.id) throw new ApiError(409, MSG.SAME_ORGANIZATION);
    if (current) s.store.switchOrganization(current, org.id);
    else s.store.addMember(org.id, user.id, 'member');
    return ok(c, org);
  });

  return r;
}
