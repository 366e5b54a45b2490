// Download addresses of supporting software installers.

import { Hono } from 'hono';
import { ApiError, ok } from '../envelope.js';
import { MSG } from '../messages.js';
import { softwarePath } from './files.js';

/**
 * @param {import('../app.js').Services} s
 * @param {import('hono').MiddlewareHandler<import('../app.js').Env>} signedIn
 */
export function softwareRoutes(s, signedIn) {
  /** @type {Hono<import('../app.js').Env>} */
  const r = new Hono();
  r.use('*', signedIn);

  r.get('/:name/download-url', (c) => {
    const file = s.store.software(c.req.param('name'));
    if (!file) throw new ApiError(404, MSG.SOFTWARE_NOT_FOUND);
    return ok(c, { url: s.links.sign(softwarePath(file.name)) });
  });

  return r;
}
