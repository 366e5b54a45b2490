#!/usr/bin/env node
// Places the built UI for one API server:
//   node scripts/place-ui.mjs --origin <origin> [--software-base <folder address>] --out <folder>
//
// The UI is built once, for a placeholder origin, into node_modules/.cache/quorix-ui/<stamp>,
// where <stamp> is a hash of everything the build reads (sources and VITE_ settings); a later
// call with the same inputs only copies. The copy's index.html then names the real origin (its `quorix-api-origin`
// meta and its Content-Security-Policy) and the folder the Software page downloads from
// (`quorix-software-download-base`, empty without --software-base), so a demo run or a
// test suite on a new port does not rebuild the UI.

import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const LAUNCHER_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const CACHE_DIR = path.join(LAUNCHER_DIR, 'node_modules', '.cache', 'quorix-ui');
const PLACEHOLDER_ORIGIN = 'http://api-origin.quorix.invalid';
const PLACEHOLDER_SOFTWARE_BASE = 'http://software-base.quorix.invalid/packages';
const BUILD_INPUTS = ['src', 'public', 'index.html', 'vite.config.ts', 'tsconfig.json', 'package-lock.json'];

function usage(message) {
  console.error(`place-ui: ${message}\nusage: place-ui.mjs --origin http(s)://host[:port] [--software-base http(s)://host/folder] --out <folder>`);
  process.exit(2);
}

/** An http(s) address without credentials, query or fragment, else null. */
function plainHttpUrl(raw) {
  let url;
  try {
    url = new URL(raw);
  } catch {
    return null;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
  return url.username || url.password || url.search || url.hash ? null : url;
}

/** The origin exactly as a browser writes it; anything with a path, credentials or another scheme is refused. */
export function checkedOrigin(raw) {
  const url = plainHttpUrl(raw);
  if (!url || url.pathname !== '/') return null;
  return raw.replace(/\/+$/, '') === url.origin ? url.origin : null;
}

/** An http(s) folder address without credentials, query or fragment, as the URL parser writes it. */
export function checkedFolderAddress(raw) {
  return plainHttpUrl(raw)?.href.replace(/\/+$/, '') ?? null;
}

function filesUnder(entry) {
  const full = path.join(LAUNCHER_DIR, entry);
  if (!fs.existsSync(full)) return [];
  if (!fs.statSync(full).isDirectory()) return [entry];
  return fs
    .readdirSync(full, { withFileTypes: true })
    .sort((a, b) => (a.name < b.name ? -1 : 1))
    .flatMap((d) => filesUnder(path.join(entry, d.name)));
}

/** A hash of the sources and of the VITE_ settings of the environment, which the build reads too. */
function sourceStamp() {
  const hash = createHash('sha256');
  for (const name of Object.keys(process.env).filter((n) => n.startsWith('VITE_')).sort()) {
    hash.update(`${name}=${process.env[name]}\0`);
  }
  for (const file of BUILD_INPUTS.flatMap(filesUnder)) {
    if (/\.test\.tsx?$/.test(file)) continue;
    hash.update(file).update('\0').update(fs.readFileSync(path.join(LAUNCHER_DIR, file))).update('\0');
  }
  return hash.digest('hex').slice(0, 16);
}

function builtUi() {
  const stamp = sourceStamp();
  const dir = path.join(CACHE_DIR, stamp);
  if (fs.existsSync(path.join(dir, 'index.html'))) return dir;
  fs.mkdirSync(CACHE_DIR, { recursive: true });
  // Built beside its final name and renamed into place, so that a build cut short or
  // running at the same time in another process never leaves a half-built folder there.
  const staging = fs.mkdtempSync(path.join(CACHE_DIR, `${stamp}.building-`));
  execFileSync(path.join(LAUNCHER_DIR, 'node_modules', '.bin', 'vite'), ['build', '--outDir', staging, '--emptyOutDir', '--logLevel', 'warn'], {
    cwd: LAUNCHER_DIR,
    env: { ...process.env, VITE_API_ORIGIN: PLACEHOLDER_ORIGIN, VITE_SOFTWARE_DOWNLOAD_BASE: PLACEHOLDER_SOFTWARE_BASE },
    stdio: ['ignore', 'inherit', 'inherit'],
  });
  try {
    fs.renameSync(staging, dir);
  } catch (e) {
    fs.rmSync(staging, { recursive: true, force: true });
    if (!fs.existsSync(path.join(dir, 'index.html'))) throw e;
  }
  // The two newest builds stay: a run may alternate between two settings of the environment.
  const older = fs
    .readdirSync(CACHE_DIR)
    .filter((name) => name !== stamp && !name.includes('.building-'))
    .map((name) => ({ name, time: fs.statSync(path.join(CACHE_DIR, name)).mtimeMs }))
    .sort((a, b) => b.time - a.time)
    .slice(1);
  for (const { name } of older) fs.rmSync(path.join(CACHE_DIR, name), { recursive: true, force: true });
  return dir;
}

function main(argv) {
  const args = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!['--origin', '--software-base', '--out'].includes(argv[i]) || argv[i + 1] === undefined) usage(`unexpected argument ${argv[i]}`);
    args[argv[i].slice(2)] = argv[i + 1];
  }
  if (!args.origin || !args.out) usage('--origin and --out are both needed');
  const origin = checkedOrigin(args.origin);
  if (!origin) usage(`not an http(s) origin without a path: ${args.origin}`);
  const softwareBase = args['software-base'] === undefined ? '' : checkedFolderAddress(args['software-base']);
  if (softwareBase === null) usage(`not an http(s) folder address: ${args['software-base']}`);
  const source = builtUi();
  fs.rmSync(args.out, { recursive: true, force: true });
  fs.cpSync(source, args.out, { recursive: true });
  const index = path.join(args.out, 'index.html');
  const html = fs.readFileSync(index, 'utf8');
  if (!html.includes(PLACEHOLDER_ORIGIN) || !html.includes(PLACEHOLDER_SOFTWARE_BASE)) throw new Error(`${index} does not name the placeholders`);
  fs.writeFileSync(index, html.replaceAll(PLACEHOLDER_SOFTWARE_BASE, softwareBase).replaceAll(PLACEHOLDER_ORIGIN, origin));
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) main(process.argv.slice(2));
