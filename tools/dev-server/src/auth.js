// The account service: e-mail and password accounts with cookie sessions,
// plus a server-only endpoint that opens the same session for a registered
// machine.

import { betterAuth } from 'better-auth';
import { APIError, createAuthEndpoint, createAuthMiddleware } from 'better-auth/api';
import { setSessionCookie } from 'better-auth/cookies';
import { getMigrations } from 'better-auth/db/migration';
import { normalizeJoinCode } from './joincode.js';
import { MSG } from './messages.js';

/**
 * @param {(machineId: string, token: string) => string | null} verify
 *   user id for a valid machine token, null otherwise
 */
function machineSignIn(verify) {
  return {
    id: 'machine-sign-in',
    endpoints: {
      machineSignIn: createAuthEndpoint.serverOnly({ method: 'POST' }, async (ctx) => {
        const { machine_id: machineId, machine_token: token } = ctx.body ?? {};
        const userId = typeof machineId === 'string' && typeof token === 'string' && machineId && token
          ? verify(machineId, token)
          : null;
        const user = userId ? await ctx.context.internalAdapter.findUserById(userId) : null;
        if (!user) throw new APIError('UNAUTHORIZED', { message: MSG.INVALID_MACHINE_CREDENTIALS });
        const session = await ctx.context.internalAdapter.createSession(user.id);
        await setSessionCookie(ctx, { session, user });
        return ctx.json({ user });
      }),
    },
  };
}

/**
 * @typedef {object} AuthOptions
 * @property {import('better-sqlite3').Database} database
 * @property {string} baseURL
 * @property {string} secret
 * @property {string[]} trustedOrigins
 * @property {'lax' | 'none'} cookieSameSite
 * @property {(mail: { email: string, url: string }) => void} sendResetMail
 * @property {(machineId: string, token: string) => string | null} verifyMachine
 * @property {(code: string) => boolean} joinCodeExists
 */

/**
 * Registration is all or nothing: a sign-up that names the organization it will join
 * (`join_code`, as typed) is refused before the account is made when no organization
 * has that code, so a wrong code never leaves an account without an organization.
 * @param {(code: string) => boolean} joinCodeExists
 */
function checkJoinCodeBeforeSignUp(joinCodeExists) {
  return createAuthMiddleware(async (ctx) => {
    if (ctx.path !== '/sign-up/email') return;
    const typed = ctx.body?.join_code;
    if (typed === undefined || typed === null) return;
    const code = normalizeJoinCode(typed);
    if (!code) throw new APIError('BAD_REQUEST', { message: MSG.INVALID_JOIN_CODE, code: 'INVALID_JOIN_CODE' });
    if (!joinCodeExists(code)) throw new APIError('NOT_FOUND', { message: MSG.UNKNOWN_JOIN_CODE, code: 'UNKNOWN_JOIN_CODE' });
  });
}

/** @param {AuthOptions} o */
export async function createAuth(o) {
  const auth = betterAuth({
    database: o.database,
    baseURL: o.baseURL,
    basePath: '/api/auth',
    secret: o.secret,
    trustedOrigins: o.trustedOrigins,
    emailAndPassword: {
      enabled: true,
      resetPasswordTokenExpiresIn: 3600,
      // Not awaited by the service, so an existing account answers no slower than an unknown one.
      sendResetPassword: async ({ user, url }) => o.sendResetMail({ email: user.email, url }),
    },
    // The end-to-end suites create many accounts from one address in a short time.
    rateLimit: { enabled: false },
    telemetry: { enabled: false },
    // Its warnings would name unknown e-mails on reset requests.
    logger: { level: 'error' },
    advanced: o.cookieSameSite === 'none'
      ? { defaultCookieAttributes: { sameSite: 'none', secure: true } }
      : {},
    hooks: { before: checkJoinCodeBeforeSignUp(o.joinCodeExists) },
    plugins: [machineSignIn(o.verifyMachine)],
  });
  const { runMigrations } = await getMigrations(auth.options);
  await runMigrations();
  return auth;
}

/** @typedef {Awaited<ReturnType<typeof createAuth>>} Auth */
