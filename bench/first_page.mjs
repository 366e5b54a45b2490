#!/usr/bin/env node
// What the login page downloads before it shows: the entry chunk and everything it imports
// statically, the sign-in texts of the page's language, and the login page's own chunks; raw and
// gzip (level 9) sizes, against the budget of 120 KiB gzip.
//   node bench/first_page.mjs [fr|en]
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const LANGUAGE = process.argv[2] ?? 'fr';
const BUDGET = 120 * 1024;

const out = fs.mkdtempSync(path.join(os.tmpdir(), 'quorix-first-page-'));
try {
  execFileSync(process.execPath, [path.join(ROOT, 'apps/launcher/scripts/place-ui.mjs'), '--origin', 'http://127.0.0.1:9', '--out', out], { stdio: 'inherit' });
  const assets = path.join(out, 'assets');
  const files = fs.readdirSync(assets);
  const chunk = (prefix) => files.find((f) => f.startsWith(`${prefix}-`) && f.endsWith('.js'));
  const staticImports = (file) =>
    [...fs.readFileSync(path.join(assets, file), 'utf8').matchAll(/(?:from|import)\s*"\.\/([^"]+\.js)"/g)].map((m) => m[1]);
  const loaded = new Set();
  const load = (file) => {
    if (!file || loaded.has(file)) return;
    loaded.add(file);
    staticImports(file).forEach(load);
  };
  const html = fs.readFileSync(path.join(out, 'index.html'), 'utf8');
  [...html.matchAll(/\/assets\/([^"]+\.js)/g)].forEach((m) => load(m[1]));
  load(chunk(`${LANGUAGE}.signIn`));
  load(chunk('LoginPage'));
  let raw = 0;
  let gzip = 0;
  for (const file of [...loaded].sort()) {
    const bytes = fs.readFileSync(path.join(assets, file));
    const packed = gzipSync(bytes, { level: 9 }).length;
    raw += bytes.length;
    gzip += packed;
    console.log(`${String(packed).padStart(8)} ${file}`);
  }
  console.log(`login page (${LANGUAGE}): ${loaded.size} files, ${(raw / 1024).toFixed(1)} KiB raw, ${(gzip / 1024).toFixed(1)} KiB gzip` +
    ` (${((100 * gzip) / BUDGET).toFixed(0)} % of the ${BUDGET / 1024} KiB budget)`);
} finally {
  fs.rmSync(out, { recursive: true, force: true });
}
