// Hooks for end-to-end tests, mounted only with --test-hooks: add a game,
// publish a game version, make a version's download answer with an HTML page,
// arrive slowly or stop at half once, publish it damaged, read what game
// downloads sent, read the password-reset mails, add a software file, publish a
// signed launcher release.

import { Hono } from 'hono';
import { ApiError, ok } from '../envelope.js';
import { readJson, requiredText } from '../http.js';
import { DEFAULT_LAUNCH_EXE, coverSvg, gameArchive } from '../demo.js';
import { MSG } from '../messages.js';
import { paceKey, vendorPaceKey } from './files.js';
import { gameView } from './games.js';
import { launcherManifest } from './launcher.js';
import { publishRelease, updatePublicKey } from '../updates.js';

const MAX_NOTES = 4000;

/** @param {import('../app.js').Services} s */
export function devRoutes(s) {
  const r = new Hono();

  /** @param {string} id */
  const gameOr404 = (id) => {
    const game = s.store.game(id);
    if (!game) throw new ApiError(404, MSG.GAME_NOT_FOUND);
    return game;
  };

  // Body: id, name, optional version (default 1.0.0). Adds a game to every
  // organization's catalogue with that one version. The id is taken as it is,
  // so that a test can play a hostile catalogue ("..", "a/b").
  r.post('/games', async (c) => {
    const body = await readJson(c);
    const id = requiredText(body, 'id', 200);
    const name = requiredText(body, 'name', 200);
    const version = typeof body.version === 'string' && body.version ? body.version : '1.0.0';
    if (s.store.game(id)) throw new ApiError(409, MSG.GAME_EXISTS);
    s.store.createGame({ id, name, organizationId: null, coverSvg: coverSvg(name, 0), currentVersion: version });
    s.store.addVersion({
      gameId: id, version, launchExe: DEFAULT_LAUNCH_EXE, makeCurrent: true,
      archive: gameArchive({ id, name, version }),
    });
    return ok(c, gameView(s, gameOr404(id)), 201);
  });

  // Body: version, optional launch_exe (default bin/start.sh), optional
  // make_current (default true), optional notes (release notes, plain text).
  r.post('/games/:id/versions', async (c) => {
    const game = gameOr404(c.req.param('id'));
    const body = await readJson(c);
    const version = requiredText(body, 'version', 64);
    const launchExe = typeof body.launch_exe === 'string' && body.launch_exe ? body.launch_exe : DEFAULT_LAUNCH_EXE;
    const notes = body.notes === undefined ? undefined : requiredText(body, 'notes', MAX_NOTES);
    if (s.store.version(game.id, version)) throw new ApiError(409, MSG.VERSION_EXISTS);
    s.store.addVersion({
      gameId: game.id, version, launchExe, makeCurrent: body.make_current !== false, notes,
      archive: gameArchive({ id: game.id, name: game.name, version, launchExe }),
    });
    return ok(c, { game: gameView(s, gameOr404(game.id)), versions: s.store.versions(game.id) }, 201);
  });

  // Body: enabled (bool). While enabled, the version's download link answers
  // 200 with an HTML page instead of the ZIP archive.
  r.put('/games/:id/versions/:version/serve-html', async (c) => {
    const body = await readJson(c);
    const changed = s.store.setServeHtml(c.req.param('id'), c.req.param('version'), body.enabled !== false);
    if (!changed) throw new ApiError(404, MSG.VERSION_NOT_FOUND);
    return ok(c, { serve_html: body.enabled !== false });
  });

  // Body: chunk_bytes (1 to 1048576), interval_ms (0 to 10000). The
  // version's download then arrives in slices of chunk_bytes, interval_ms
  // apart; chunk_bytes 0 serves it at once again.
  r.put('/games/:id/versions/:version/throttle', async (c) => {
    const body = await readJson(c);
    const gameId = c.req.param('id');
    const version = c.req.param('version');
    if (!s.store.version(gameId, version)) throw new ApiError(404, MSG.VERSION_NOT_FOUND);
    const chunkBytes = wholeNumber(body, 'chunk_bytes', 1024 * 1024);
    const intervalMs = chunkBytes === 0 ? 0 : wholeNumber(body, 'interval_ms', 10_000);
    if (chunkBytes === 0) s.downloadPace.delete(paceKey(gameId, version));
    else s.downloadPace.set(paceKey(gameId, version), { chunkBytes, intervalMs });
    return ok(c, { chunk_bytes: chunkBytes, interval_ms: intervalMs });
  });

  // The version's next download answer stops at half the file, and its connection is
  // closed there: once, as a poor line would.
  r.put('/games/:id/versions/:version/cut-once', (c) => {
    const gameId = c.req.param('id');
    const version = c.req.param('version');
    if (!s.store.version(gameId, version)) throw new ApiError(404, MSG.VERSION_NOT_FOUND);
    s.downloads.cutOnce(paceKey(gameId, version));
    return ok(c, { cut_once: true });
  });

  // Body: enabled (bool). While enabled, the version is published damaged: its archive
  // (and the SHA-256 its manifest announces) has a byte of its first entry changed, so
  // that it downloads and checks fine but cannot be unpacked.
  r.put('/games/:id/versions/:version/damaged', async (c) => {
    const body = await readJson(c);
    const gameId = c.req.param('id');
    const version = c.req.param('version');
    if (!s.store.version(gameId, version)) throw new ApiError(404, MSG.VERSION_NOT_FOUND);
    if (body.enabled === false) s.downloads.damaged.delete(paceKey(gameId, version));
    else s.downloads.damaged.add(paceKey(gameId, version));
    return ok(c, { damaged: body.enabled !== false });
  });

  // What each answer of a game archive sent: [{game, version, status, range, cut}], oldest first.
  r.get('/downloads', (c) => ok(c, s.downloads.log.map(({ file, ...rest }) => {
    const [game, version] = file.split('\u0000');
    return { game, version, ...rest };
  })));

  // The same for a vendor package of /files/vendor/:name.
  r.put('/vendor/:name/throttle', async (c) => {
    const body = await readJson(c);
    const name = c.req.param('name');
    if (!s.vendor.has(name)) throw new ApiError(404, MSG.SOFTWARE_NOT_FOUND);
    const chunkBytes = wholeNumber(body, 'chunk_bytes', 1024 * 1024);
    const intervalMs = chunkBytes === 0 ? 0 : wholeNumber(body, 'interval_ms', 10_000);
    if (chunkBytes === 0) s.downloadPace.delete(vendorPaceKey(name));
    else s.downloadPace.set(vendorPaceKey(name), { chunkBytes, intervalMs });
    return ok(c, { chunk_bytes: chunkBytes, interval_ms: intervalMs });
  });

  r.get('/outbox', (c) => ok(c, s.outbox));

  // Body: version, optional notes, optional tamper (bool: serve bytes that
  // differ from the signed ones). Publishes a signed launcher release, which
  // becomes the one /launcher/latest.json offers (201, the new manifest).
  r.post('/launcher/releases', async (c) => {
    const body = await readJson(c);
    const version = requiredText(body, 'version', 64);
    if (!updatePublicKey(s.store)) throw new ApiError(409, MSG.NO_UPDATE_KEY);
    if (s.store.launcherRelease(version)) throw new ApiError(409, MSG.VERSION_EXISTS);
    const notes = typeof body.notes === 'string' ? body.notes : undefined;
    publishRelease(s.store, { version, notes, tamper: body.tamper === true });
    return ok(c, launcherManifest(s), 201);
  });

  // Body: name, content_base64, optional content_type.
  r.post('/software', async (c) => {
    const body = await readJson(c);
    const name = requiredText(body, 'name', 200);
    const content = Buffer.from(typeof body.content_base64 === 'string' ? body.content_base64 : '', 'base64');
    const type = typeof body.content_type === 'string' && body.content_type ? body.content_type : 'application/octet-stream';
    s.store.putSoftware(name, type, content);
    return ok(c, { name, size: content.length }, 201);
  });

  return r;
}

/** @param {Record<string, unknown>} body @param {string} field @param {number} max */
function wholeNumber(body, field, max) {
  const value = body[field];
  if (typeof value !== 'number' || !Number.isInteger(value) || value < 0 || value > max) {
    throw new ApiError(400, MSG.FIELD_RANGE(field, max));
  }
  return value;
}
