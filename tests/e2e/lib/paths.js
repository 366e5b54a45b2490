import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const E2E_DIR = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const REPO_ROOT = path.resolve(E2E_DIR, '..', '..');
export const LAUNCHER_DIR = path.join(REPO_ROOT, 'apps', 'launcher');
export const DEV_SERVER_MAIN = path.join(REPO_ROOT, 'tools', 'dev-server', 'src', 'main.js');
export const HEADLESS_BIN =
  process.env.QUORIX_HEADLESS ?? path.join(process.env.QUORIX_BUILD_DIR ?? path.join(REPO_ROOT, 'build'), 'quorix-headless');
export const SIM_BIN = path.join(REPO_ROOT, 'sim', 'bin');
export const ARTIFACTS_DIR = path.join(E2E_DIR, 'artifacts');
export const CHROMIUM = process.env.CHROMIUM_PATH ?? '/usr/lib/chromium/chromium';
