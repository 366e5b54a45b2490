// Current user, account set-up, machine registration and machine sign-in.

import { Hono } from 'hono';
import { isAPIError } from 'better-auth/api';
import { ApiError, fail, ok } from '../envelope.js';
import { readJson, requiredText } from '../http.js';
import { JOIN_CODE_PATTERN } from '../joincode.js';
import { MSG } from '../messages.js';

/**
 * @param {import('../app.js').Services} s
 * @param {import('hono').MiddlewareHandler<import('../app.js').Env>} signedIn
 */
export function userRoutes(s, signedIn) {
  /** @type {Hono<import('../app.js').Env>} */
  const r = new Hono();

  r.post('/machine-auth/login', async (c) => {
    const body = await readJson(c);
    try {
      const { headers, response } = await s.auth.api.machineSignIn({
        // The endpoint has no body schema and checks the members itself.
        body: /** @type {any} */ (body), headers: c.req.raw.headers, returnHeaders: true,
      });
      for (const cookie of headers.getSetCookie()) c.header('Set-Cookie', cookie, { append: true });
      return ok(c, { user: publicUser(response.user) });
    } catch (err) {
      if (isAPIError(err) && err.statusCode === 401) return fail(c, 401, MSG.INVALID_MACHINE_CREDENTIALS);
      throw err;
    }
  });

  r.get('/user/me', signedIn, (c) => {
    const user = c.get('user');
    const membership = s.store.membershipOf(user.id);
    return ok(c, {
      user: publicUser(user),
      organization: membership ? s.store.organization(membership.organization_id) : null,
      role: membership?.role ?? null,
    });
  });

  r.post('/user/setup', signedIn, async (c) => {
    const user = c.get('user');
    const body = await readJson(c);
    const hasName = body.org_name !== undefined && body.org_name !== null;
    const hasCode = body.join_code !== undefined && body.join_code !== null;
    if (hasName === hasCode) throw new ApiError(400, MSG.SETUP_ONE_OF);
    if (s.store.membershipOf(user.id)) throw new ApiError(409, MSG.ALREADY_IN_ORGANIZATION);
    let org;
    if (hasName) {
      org = s.store.createOrganization(requiredText(body, 'org_name', 100));
      s.store.addMember(org.id, user.id, 'owner');
    } else {
      // Set-up receives the code already reduced to A-Z and 0-9.
      const code = typeof body.join_code === 'string' && JOIN_CODE_PATTERN.test(body.join_code) ? body.join_code : null;
      if (!code) throw new ApiError(400, MSG.INVALID_JOIN_CODE);
      org = s.store.organizationByJoinCode(code);
      if (!org) throw new ApiError(404, MSG.UNKNOWN_JOIN_CODE);
      s.store.addMember(org.id, user.id, 'member');
    }
    return ok(c, { organization: org, role: hasName ? 'owner' : 'member' });
  });

  r.post('/user/machines/register', signedIn, async (c) => {
    const body = await readJson(c);
    const machineId = requiredText(body, 'machine_id', 200);
    const label = typeof body.label === 'string' && body.label.trim() ? body.label.trim().slice(0, 200) : 'Machine';
    const token = s.store.registerMachine(c.get('user').id, machineId, label);
    return ok(c, { machine_token: token });
  });

  r.delete('/user/machines/current', signedIn, async (c) => {
    const body = await readJson(c);
    const machineId = requiredText(body, 'machine_id', 200);
    return ok(c, { removed: s.store.unregisterMachine(c.get('user').id, machineId) > 0 });
  });

  return r;
}

/** @param {{ id: string, email: string, name?: string | null, image?: string | null, createdAt: Date | string }} u */
export function publicUser(u) {
  return {
    id: u.id,
    email: u.email,
    name: u.name ?? '',
    image: u.image ?? null,
    created_at: new Date(u.createdAt).toISOString(),
  };
}
