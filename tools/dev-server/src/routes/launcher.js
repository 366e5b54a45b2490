// The launcher's update host: the manifest of the last published release and
// its package. Both are public, as on a real update host; the package is
// trusted through its minisign signature, not through the link.

import { Hono } from 'hono';
import { ApiError } from '../envelope.js';
import { MSG } from '../messages.js';
import { UPDATE_PLATFORM } from '../updates.js';

/** @param {string} fileName */
export const launcherPackagePath = (fileName) => `/launcher/packages/${encodeURIComponent(fileName)}`;

/**
 * The manifest layout the launcher reads (src/updater/manifest.hpp).
 * @param {import('../app.js').Services} s
 */
export function launcherManifest(s) {
  const release = s.store.latestLauncherRelease();
  if (!release) return null;
  return {
    version: release.version,
    notes: release.notes,
    date: release.date,
    packages: {
      [UPDATE_PLATFORM]: { url: s.publicOrigin + launcherPackagePath(release.file_name), signature: release.signature },
    },
  };
}

/** @param {import('../app.js').Services} s */
export function launcherRoutes(s) {
  const r = new Hono();

  r.get('/latest.json', (c) => {
    const manifest = launcherManifest(s);
    if (!manifest) throw new ApiError(404, MSG.NO_LAUNCHER_RELEASE);
    return c.json(manifest, 200, { 'Cache-Control': 'no-cache' });
  });

  r.get('/packages/:file', (c) => {
    const bytes = s.store.launcherPackage(c.req.param('file'));
    if (!bytes) throw new ApiError(404, MSG.LAUNCHER_PACKAGE_NOT_FOUND);
    return c.body(bytes, 200, { 'Content-Type': 'application/gzip' });
  });

  return r;
}
