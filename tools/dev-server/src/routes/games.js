// The game catalogue of the signed-in user's organization: the shared demo
// games plus the organization's own.

import { createHash } from 'node:crypto';
import { Hono } from 'hono';
import { ApiError, ok } from '../envelope.js';
import { MSG } from '../messages.js';
import { archiveBytes } from '../large_games.js';
import { archivePath, coverPath, paceKey } from './files.js';

/**
 * @param {import('../app.js').Services} s
 * @param {import('hono').MiddlewareHandler<import('../app.js').Env>} signedIn
 */
export function gameRoutes(s, signedIn) {
  /** @type {Hono<import('../app.js').Env>} */
  const r = new Hono();
  r.use('*', signedIn);

  /** @param {import('hono').Context<import('../app.js').Env>} c */
  const orgOf = (c) => s.store.membershipOf(c.get('user').id)?.organization_id ?? null;
  /** @param {import('hono').Context<import('../app.js').Env>} c */
  const gameOf = (c) => {
    const game = s.store.visibleGame(c.req.param('id') ?? '', orgOf(c));
    if (!game) throw new ApiError(404, MSG.GAME_NOT_FOUND);
    return game;
  };

  r.get('/', (c) => ok(c, s.store.games(orgOf(c)).map((g) => gameView(s, g))));

  r.get('/:id/manifest', (c) => {
    const game = gameOf(c);
    const v = s.store.version(game.id, c.req.query('version') ?? game.current_version);
    if (!v) throw new ApiError(404, MSG.VERSION_NOT_FOUND);
    // The launcher checks the archive against this before unpacking it; a version made to
    // serve a page instead announces none, so that the page's own error shows.
    const row = s.store.archive(game.id, v.version);
    return ok(c, {
      download_url: s.links.sign(archivePath(game.id, v.version)),
      version: v.version,
      launch_exe: v.launch_exe,
      ...(v.notes ? { release_notes: v.notes } : {}),
      ...(row && !row.serve_html
        ? { sha256: createHash('sha256').update(s.downloads.bytesOf(paceKey(game.id, v.version), archiveBytes(game.id, v.version, row.archive))).digest('hex') }
        : {}),
    });
  });

  r.get('/:id/versions', (c) => {
    const game = gameOf(c);
    // Release notes are optional: a version without any has no entry, and a game without
    // any has no `notes` member at all.
    const notes = s.store.versionNotes(game.id);
    return ok(c, { versions: s.store.versions(game.id), current: game.current_version, ...(Object.keys(notes).length ? { notes } : {}) });
  });

  return r;
}

/**
 * @param {import('../app.js').Services} s
 * @param {{ id: string, name: string, current_version: string, is_published: number, created_at: string }} g
 */
export function gameView(s, g) {
  return {
    id: g.id,
    name: g.name,
    current_version: g.current_version,
    manifest_url: `${s.publicOrigin}/api/games/${encodeURIComponent(g.id)}/manifest`,
    cover_url: `${s.publicOrigin}${coverPath(g.id)}`,
    is_published: g.is_published === 1,
    created_at: g.created_at,
  };
}
