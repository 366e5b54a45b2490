// Files the server hands out itself: game covers (public, since installed
// games keep their address), and game archives and software installers
// behind signed, time-limited links.

import { Hono } from 'hono';
import { ApiError } from '../envelope.js';
import { archiveBytes, largeGamePace } from '../large_games.js';
import { MSG } from '../messages.js';

const enc = encodeURIComponent;

/** @param {string} gameId */
export const coverPath = (gameId) => `/files/games/${enc(gameId)}/cover.svg`;
/** @param {string} gameId @param {string} version */
export const archivePath = (gameId, version) =>
  `/files/games/${enc(gameId)}/${enc(version)}/${enc(gameId)}-${enc(version)}.zip`;
/** @param {string} name */
export const softwarePath = (name) => `/files/software/${enc(name)}`;

/** Key of a game version in `Services.downloadPace`. @param {string} gameId @param {string} version */
export const paceKey = (gameId, version) => `${gameId}\u0000${version}`;
/** Key of a vendor package in `Services.downloadPace`. @param {string} name */
export const vendorPaceKey = (name) => `vendor\u0000${name}`;

/**
 * The archive in slices of `chunkBytes`, `intervalMs` apart, with its full
 * length announced up front, so that a client sees the download progress.
 * @param {Uint8Array} bytes @param {{ chunkBytes: number, intervalMs: number }} pace
 */
function pacedBody(bytes, { chunkBytes, intervalMs }) {
  let offset = 0;
  /** @type {ReturnType<typeof setTimeout> | undefined} */
  let timer;
  return new ReadableStream({
    pull(controller) {
      return new Promise((resolve) => {
        timer = setTimeout(() => {
          controller.enqueue(bytes.subarray(offset, offset + chunkBytes));
          offset += chunkBytes;
          if (offset >= bytes.length) controller.close();
          resolve(undefined);
        }, offset === 0 ? 0 : intervalMs);
      });
    },
    cancel() {
      clearTimeout(timer);
    },
  });
}

/** Served instead of an archive when a test asks for a download that is not a ZIP. */
const NOT_A_ZIP_PAGE = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Maintenance</title></head>
<body><h1>Service temporarily unavailable</h1><p>Please try again later.</p></body></html>
`;

/** @param {import('../app.js').Services} s */
export function fileRoutes(s) {
  const r = new Hono();

  /** @param {import('hono').Context} c */
  const requireSignature = (c) => {
    const path = new URL(c.req.url).pathname;
    if (!s.links.verify(path, c.req.query('expires'), c.req.query('sig'))) throw new ApiError(403, MSG.LINK_INVALID);
  };

  r.get('/games/:id/cover.svg', (c) => {
    const game = s.store.game(c.req.param('id'));
    if (!game) throw new ApiError(404, MSG.GAME_NOT_FOUND);
    return c.body(game.cover_svg, 200, { 'Content-Type': 'image/svg+xml', 'Cache-Control': 'public, max-age=300' });
  });

  r.get('/games/:id/:version/:file', (c) => {
    requireSignature(c);
    const row = s.store.archive(c.req.param('id'), c.req.param('version'));
    if (!row) throw new ApiError(404, MSG.VERSION_NOT_FOUND);
    if (row.serve_html) return c.html(NOT_A_ZIP_PAGE);
    const headers = {
      'Content-Type': 'application/zip',
      'Content-Disposition': `attachment; filename="${c.req.param('file').replace(/"/g, '')}"`,
    };
    const key = paceKey(c.req.param('id'), c.req.param('version'));
    const node = /** @type {{ outgoing?: import('node:http').ServerResponse } | undefined} */ (c.env);
    return s.downloads.answer({
      key,
      bytes: s.downloads.bytesOf(key, archiveBytes(c.req.param('id'), c.req.param('version'), row.archive)),
      headers,
      range: c.req.header('range'),
      ifRange: c.req.header('if-range'),
      pace: s.downloadPace.get(key) ?? largeGamePace(c.req.param('id')),
      connection: node?.outgoing,
    });
  });

  // Public, as the vendors' own downloads are: the launcher's catalogue names them by address.
  r.get('/vendor/:name', (c) => {
    const name = c.req.param('name');
    const file = s.vendor.get(name);
    if (!file) throw new ApiError(404, MSG.SOFTWARE_NOT_FOUND);
    const headers = { 'Content-Type': file.contentType, 'Content-Disposition': `attachment; filename="${name.replace(/"/g, '')}"` };
    const pace = s.downloadPace.get(vendorPaceKey(name));
    if (!pace) return c.body(new Uint8Array(file.content), 200, headers);
    return c.body(pacedBody(file.content, pace), 200, { ...headers, 'Content-Length': String(file.content.length) });
  });

  r.get('/software/:name', (c) => {
    requireSignature(c);
    const file = s.store.software(c.req.param('name'));
    if (!file) throw new ApiError(404, MSG.SOFTWARE_NOT_FOUND);
    return c.body(file.content, 200, {
      'Content-Type': file.content_type,
      'Content-Disposition': `attachment; filename="${file.name.replace(/"/g, '')}"`,
    });
  });

  return r;
}
