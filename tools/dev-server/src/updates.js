// Launcher updates: a minisign key pair made with the minisign tool at seed
// time (kept in the database, so a seeded database keeps its key), and
// signed releases whose package is a small .tar.gz of a program files tree.

import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { makeTarGz } from './tar.js';

export const UPDATE_PLATFORM = 'linux-x86_64';
export const SEED_LAUNCHER_VERSION = '1.0.0';
const PUBLIC_KEY_META = 'updater_public_key';
const SECRET_KEY_META = 'updater_secret_key';

/** @param {(dir: string) => T} fn @template T */
function inTempDir(fn) {
  const dir = mkdtempSync(join(tmpdir(), 'quorix-dev-updates-'));
  try {
    return fn(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

export const hasMinisign = () => spawnSync('minisign', ['-v']).status === 0;

/**
 * The update key's public half as the launcher's setting holds it: the
 * Base64 of the whole .pub file (152 characters). Made on first use.
 * @param {import('./store.js').Store} store
 */
export function ensureUpdateKey(store) {
  const existing = store.meta(PUBLIC_KEY_META);
  if (existing) return existing;
  return inTempDir((dir) => {
    const pub = join(dir, 'update.pub');
    const sec = join(dir, 'update.key');
    execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
    const publicKey = readFileSync(pub).toString('base64');
    store.setMeta(SECRET_KEY_META, readFileSync(sec, 'utf8'));
    store.setMeta(PUBLIC_KEY_META, publicKey);
    return publicKey;
  });
}

/** @param {import('./store.js').Store} store */
export const updatePublicKey = (store) => store.meta(PUBLIC_KEY_META) ?? null;

/**
 * The text of the package's .minisig file (prehashed, minisign's default).
 * @param {import('./store.js').Store} store @param {Buffer} bytes @param {string} trustedComment
 */
function sign(store, bytes, trustedComment) {
  const secret = store.meta(SECRET_KEY_META);
  if (!secret) throw new Error('no update key: seed the database first');
  return inTempDir((dir) => {
    const sec = join(dir, 'update.key');
    const file = join(dir, 'package.tar.gz');
    writeFileSync(sec, secret, { mode: 0o600 });
    writeFileSync(file, bytes);
    execFileSync('minisign', ['-S', '-s', sec, '-m', file, '-x', `${file}.minisig`, '-t', trustedComment], { stdio: 'ignore' });
    return readFileSync(`${file}.minisig`, 'utf8');
  });
}

/**
 * A stand-in for the launcher's program files: bin/VERSION and a marker file
 * saying where it came from; not a runnable launcher.
 * @param {string} version
 */
export function updatePackage(version) {
  return makeTarGz([
    { name: 'bin/' },
    { name: 'bin/VERSION', data: `${version}\n` },
    { name: 'bin/quorix-update-marker.txt', data: `Quorix launcher ${version} from the dev server\n` },
    { name: 'share/' },
    { name: 'share/quorix/' },
    { name: 'share/quorix/ui/' },
    { name: 'share/quorix/ui/index.html', data: `<!doctype html><title>Quorix ${version}</title>\n` },
  ]);
}

/** @param {string} version */
export const packageFileName = (version) => `quorix-launcher-${version}-${UPDATE_PLATFORM}.tar.gz`;

/**
 * Publishes a signed release. `tamper` serves bytes that differ from the
 * signed ones, for tests of the launcher's refusal.
 * @param {import('./store.js').Store} store
 * @param {{ version: string, notes?: string, tamper?: boolean }} r
 */
export function publishRelease(store, { version, notes, tamper = false }) {
  const pkg = updatePackage(version);
  const signature = sign(store, pkg, `quorix-launcher ${version} ${UPDATE_PLATFORM}`);
  const served = tamper ? Buffer.concat([pkg, Buffer.from('tampered')]) : pkg;
  store.addLauncherRelease({
    version, notes: notes ?? `Quorix Launcher ${version}`, date: new Date().toISOString(),
    fileName: packageFileName(version), package: served, signature,
  });
}
