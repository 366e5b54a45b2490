// Demo games large enough to watch downloading and queueing. Their archives are not made at
// start: each is stored empty and made on the first request for it (the game's program and
// files, plus a block of incompressible data), then kept in memory. They are sent at a pace,
// as a venue's line would, so that the progress and the queue can be seen on a loopback link.

import { randomBytes } from 'node:crypto';
import { gameEntries } from './demo.js';
import { makeZip } from './zip.js';

const MIB = 1024 * 1024;

/** @type {(import('./demo.js').DemoGame & { sizeMib: number })[]} */
export const LARGE_DEMO_GAMES = [
  { id: 'deep-canyon', name: 'Deep Canyon VR', hue: 140, versions: ['1.0.0'], sizeMib: 16 },
  { id: 'sky-harbor', name: 'Sky Harbor', hue: 220, versions: ['1.0.0'], sizeMib: 32 },
  { id: 'titan-foundry', name: 'Titan Foundry', hue: 0, versions: ['1.0.0'], sizeMib: 64 },
];

/** Four MiB a second, in slices of 256 KiB. */
export const LARGE_GAME_PACE = { chunkBytes: 256 * 1024, intervalMs: 62 };

/** @type {Map<string, Buffer>} */
const made = new Map();

const large = (/** @type {string} */ gameId) => LARGE_DEMO_GAMES.find((g) => g.id === gameId);

/** The archive to serve for a version: the stored one, or a large demo game's, made once. */
export function archiveBytes(/** @type {string} */ gameId, /** @type {string} */ version, /** @type {Buffer} */ stored) {
  const game = large(gameId);
  if (stored.length > 0 || !game) return stored;
  const key = `${gameId}\u0000${version}`;
  let bytes = made.get(key);
  if (!bytes) {
    const entries = gameEntries({ id: game.id, name: game.name, version, hue: game.hue });
    bytes = makeZip([...entries, { name: 'data/content.pak', data: randomBytes(game.sizeMib * MIB) }]);
    made.set(key, bytes);
  }
  return bytes;
}

/** The pace a large demo game is sent at, unless a test asked for another. */
export const largeGamePace = (/** @type {string} */ gameId) => (large(gameId) ? LARGE_GAME_PACE : undefined);
