// The simulated SteamVR laid out as the machine's own SteamVR copy (sim/steamvr/install.sh):
// the test scripts its scene file, and the launcher starts and watches its processes.

import { execFile } from 'node:child_process';
import fs from 'node:fs/promises';
import path from 'node:path';
import { promisify } from 'node:util';
import { REPO_ROOT } from './paths.js';

const BUILD_DIR = process.env.QUORIX_BUILD_DIR ?? path.join(REPO_ROOT, 'build');
const INSTALL = path.join(REPO_ROOT, 'sim', 'steamvr', 'install.sh');

/** Replaces the scene by renaming a whole file over it, as the runtime expects. */
async function writeScene(root, scene) {
  const temporary = path.join(root, 'sim_scene.json.tmp');
  await fs.writeFile(temporary, JSON.stringify(scene));
  await fs.rename(temporary, path.join(root, 'sim_scene.json'));
}

/** The SteamVR copy of a machine whose LOCALAPPDATA is `localAppData`: layout, scene, settings store and processes. */
export function simulatedSteamVr(localAppData) {
  const root = path.join(localAppData, 'Quorix', 'SteamVR');
  const programs = path.join(root, 'bin', 'win64');
  /** Processes started from this copy's programs, found by their executable. */
  const pids = async (name) => {
    const found = [];
    for (const entry of await fs.readdir('/proc')) {
      if (!/^\d+$/.test(entry)) continue;
      const exe = await fs.readlink(path.join('/proc', entry, 'exe')).catch(() => null);
      if (exe && (name ? exe === path.join(programs, name) : exe.startsWith(programs + path.sep))) found.push(Number(entry));
    }
    return found;
  };
  const kill = async (name) => {
    for (const pid of await pids(name)) process.kill(pid, 'SIGKILL');
  };
  return {
    install: async (scene) => {
      await promisify(execFile)(INSTALL, [localAppData, BUILD_DIR]);
      await writeScene(root, scene);
    },
    scene: (scene) => writeScene(root, scene),
    settings: async () => JSON.parse(await fs.readFile(path.join(localAppData, 'openvr', 'config', 'steamvr.vrsettings'), 'utf8')),
    pids,
    kill,
  };
}
