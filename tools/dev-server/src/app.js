// The HTTP surface: CORS, the origin rule, the envelope's error handling,
// and the route modules.

import { Hono } from 'hono';
import { cors } from 'hono/cors';
import { ApiError, fail, ok } from './envelope.js';
import { MSG } from './messages.js';
import { userRoutes } from './routes/user.js';
import { organizationRoutes } from './routes/organization.js';
import { gameRoutes } from './routes/games.js';
import { softwareRoutes } from './routes/software.js';
import { fileRoutes } from './routes/files.js';
import { devRoutes } from './routes/dev.js';
import { launcherRoutes } from './routes/launcher.js';

/**
 * @typedef {object} Services
 * @property {import('./auth.js').Auth} auth
 * @property {import('./store.js').Store} store
 * @property {import('./links.js').LinkSigner} links
 * @property {string} publicOrigin
 * @property {string[]} allowedOrigins origins allowed to call with cookies
 * @property {boolean} testHooks
 * @property {{ email: string, url: string, sent_at: string }[]} outbox password-reset mails sent
 * @property {Map<string, { chunkBytes: number, intervalMs: number }>} downloadPace game archives
 *   served in slices (test hook), keyed by `paceKey` of files.js
 * @property {import('./archive_download.js').ArchiveDownloads} downloads game archives' answers
 *   (ranges, cuts armed by tests) and the log of what each sent
 * @property {Map<string, { contentType: string, content: Buffer }>} vendor stand-ins for the vendor
 *   packages of the launcher's Software page, by file name (vendor.js)
 */

/**
 * @typedef {{ Variables: { user: { id: string, email: string, name: string, image?: string | null, createdAt: Date } } }} Env
 */

const UNSAFE_METHODS = new Set(['POST', 'PUT', 'PATCH', 'DELETE']);

/** @param {Services} s */
export function createApp(s) {
  const allowed = new Set([...s.allowedOrigins, s.publicOrigin]);
  /** @type {Hono<Env>} */
  const app = new Hono();

  app.use('*', cors({
    origin: (origin) => (allowed.has(origin) ? origin : null),
    credentials: true,
    allowMethods: ['GET', 'POST', 'PUT', 'PATCH', 'DELETE', 'OPTIONS'],
    allowHeaders: ['Content-Type'],
    maxAge: 600,
  }));

  // Cookie-carrying writes from pages of other origins are refused outright,
  // whatever the browser's cookie policy. Requests without Origin (the
  // launcher's back end, command-line tools, tests) are not browser pages.
  app.use('*', async (c, next) => {
    const origin = c.req.header('origin');
    if (UNSAFE_METHODS.has(c.req.method) && origin && !allowed.has(origin) && !c.req.path.startsWith('/api/auth/')) {
      return fail(c, 403, MSG.ORIGIN_NOT_ALLOWED);
    }
    await next();
  });

  app.onError((err, c) => {
    if (err instanceof ApiError) return fail(c, err.status, err.message);
    console.error('[dev-server] request failed:', c.req.method, c.req.path, err);
    return fail(c, 500, MSG.INTERNAL);
  });
  app.notFound((c) => fail(c, 404, MSG.NOT_FOUND));

  app.get('/health', (c) => ok(c, { status: 'ok' }));

  app.on(['GET', 'POST'], '/api/auth/*', (c) => s.auth.handler(c.req.raw));

  /** @type {import('hono').MiddlewareHandler<Env>} */
  const signedIn = async (c, next) => {
    const session = await s.auth.api.getSession({ headers: c.req.raw.headers });
    if (!session) return fail(c, 401, MSG.UNAUTHORIZED);
    c.set('user', session.user);
    await next();
  };

  app.route('/api', userRoutes(s, signedIn));
  app.route('/api/user/organization', organizationRoutes(s, signedIn));
  app.route('/api/games', gameRoutes(s, signedIn));
  app.route('/api/software', softwareRoutes(s, signedIn));
  app.route('/files', fileRoutes(s));
  app.route('/launcher', launcherRoutes(s));
  if (s.testHooks) app.route('/dev', devRoutes(s));

  return app;
}
