// The account service: e-mail and password accounts with cookie sessions,
// plus a server-only endpoint that opens the same session for a registered
// machine.

import { betterAuth } from 'better-auth';
import { APIError, createAuthEndpoint } from 'better-auth/api';
import { setSessionCookie } from 'better-auth/cookies';
import { getMigrations } from 'better-auth/db/migration';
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
 */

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
    plugins: [machineSignIn(o.verifyMachine)],
  });
  const { runMigrations } = await getMigrations(auth.options);
  await runMigrations();
  return auth;
}

/** @typedef {Awaited<ReturnType<typeof createAuth>>} Auth */
