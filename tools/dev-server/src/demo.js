// Demo content: game covers (initials only: the card shows the name beneath), game archives whose program records how it was
// started, and small software files.

import { makeZip } from './zip.js';

export const DEFAULT_LAUNCH_EXE = 'bin/start.sh';

/** @param {string} name @param {number} hue */
export function coverSvg(name, hue) {
  const initials = name.split(/\s+/).map((w) => w[0] ?? '').join('').slice(0, 3).toUpperCase();
  const esc = (/** @type {string} */ t) => t.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="640" height="360" viewBox="0 0 640 360">
  <defs><linearGradient id="g" x1="0" y1="0" x2="1" y2="1">
    <stop offset="0" stop-color="hsl(${hue},70%,45%)"/><stop offset="1" stop-color="hsl(${(hue + 60) % 360},70%,20%)"/>
  </linearGradient></defs>
  <rect width="640" height="360" fill="url(#g)"/>
  <text x="320" y="220" font-family="sans-serif" font-size="120" font-weight="700" fill="#fff" fill-opacity="0.9" text-anchor="middle">${esc(initials)}</text>
</svg>
`;
}

// The game program: writes the game's identity, its working folder and its
// arguments (one per line) to $QUORIX_DEMO_MARKER, or to launch-marker.txt in
// the game folder; then, when QUORIX_DEMO_LINGER is a number of seconds,
// stays running that long so that tests can see it as a running program.
const START_SCRIPT = `#!/bin/sh
game_dir=$(CDPATH= cd -- "$(dirname -- "$0")/.." && pwd)
marker=\${QUORIX_DEMO_MARKER:-$game_dir/launch-marker.txt}
{
  cat "$game_dir/game-info.txt"
  printf 'cwd=%s\\n' "$(pwd)"
  for arg in "$@"; do printf 'arg=%s\\n' "$arg"; done
} > "$marker"
if [ -n "\${QUORIX_DEMO_LINGER:-}" ]; then exec sleep "$QUORIX_DEMO_LINGER"; fi
`;

/**
 * @param {{ id: string, name: string, version: string, launchExe?: string, hue?: number }} g
 * @returns {Buffer}
 */
export function gameArchive(g) {
  return makeZip(gameEntries(g));
}

/**
 * The files of a demo game's archive.
 * @param {{ id: string, name: string, version: string, launchExe?: string, hue?: number }} g
 * @returns {import('./zip.js').ZipEntry[]}
 */
export function gameEntries(g) {
  const launchExe = g.launchExe ?? DEFAULT_LAUNCH_EXE;
  return [
    { name: launchExe, data: START_SCRIPT, mode: 0o755 },
    { name: 'game-info.txt', data: `game=${g.id}\nname=${g.name}\nversion=${g.version}\n` },
    { name: 'README.txt', data: `${g.name} ${g.version}\nDemo game of the Quorix development server.\nStart: ${launchExe}\n` },
    { name: 'assets/cover.svg', data: coverSvg(g.name, g.hue ?? 270) },
    { name: 'data/carte-forêt.json', data: JSON.stringify({ level: 1, version: g.version }) + '\n' },
  ];
}

// Installers handed out through download addresses. Like the games, they
// only record how they were started.
const SETUP_SCRIPT = `#!/bin/sh
marker=\${QUORIX_DEMO_MARKER:-\${TMPDIR:-/tmp}/quorix-demo-setup.txt}
{
  printf 'program=QuorixDemoSetup\\n'
  printf 'cwd=%s\\n' "$(pwd)"
  for arg in "$@"; do printf 'arg=%s\\n' "$arg"; done
} > "$marker"
`;

/** @returns {{ name: string, contentType: string, content: Buffer }[]} */
export function softwareFiles() {
  return [
    { name: 'QuorixDemoSetup.exe', contentType: 'application/octet-stream', content: Buffer.from(SETUP_SCRIPT) },
    {
      name: 'QuorixDemoTool.zip',
      contentType: 'application/zip',
      content: makeZip([
        { name: 'QuorixDemoTool/tool.sh', data: SETUP_SCRIPT.replace('QuorixDemoSetup', 'QuorixDemoTool'), mode: 0o755 },
        { name: 'QuorixDemoTool/README.txt', data: 'Demo tool of the Quorix development server.\n' },
      ]),
    },
  ];
}

/**
 * @typedef {{ id: string, name: string, hue: number, versions: string[], notes?: Record<string, string> }} DemoGame
 * `notes`: release notes of some versions, plain text.
 */

/** @type {DemoGame[]} */
export const DEMO_GAMES = [
  {
    id: 'neon-rally', name: 'Neon Rally', hue: 280, versions: ['1.0.0', '1.1.0'],
    notes: { '1.1.0': 'Night circuit added.\nSmoother camera in tight turns.' },
  },
  // 1.2.0 then 1.10.0: versions are texts, compared for equality only.
  { id: 'orbit-painter', name: 'Orbit Painter', hue: 190, versions: ['1.2.0', '1.10.0'] },
  { id: 'castle-escape', name: 'Castle Escape VR', hue: 20, versions: ['2.0.0', '2.1.0'] },
];

const GENERATED_WORDS = [
  ['Neon', 'Orbit', 'Castle', 'Écran', 'Pixel', 'Lunar', 'Crystal', 'Shadow', 'Turbo', 'Forêt'],
  ['Rally', 'Painter', 'Escape', 'Fantôme', 'Quest', 'Arena', 'Drift', 'Garden', 'Runner', 'Tower'],
];

/**
 * Games made up to fill a large catalogue: names that repeat words (some accented), so that
 * a search finds several, and every fifth game with a second version.
 * @param {number} count @returns {DemoGame[]}
 */
export function generatedGames(count) {
  const [first, second] = GENERATED_WORDS;
  return Array.from({ length: Math.max(0, count) }, (_, i) => {
    const n = String(i + 1).padStart(3, '0');
    return {
      id: `generated-${n}`,
      name: `${first[i % first.length]} ${second[Math.floor(i / first.length) % second.length]} ${n}`,
      hue: (i * 37) % 360,
      versions: i % 5 === 0 ? ['1.0.0', '1.1.0'] : ['1.0.0'],
    };
  });
}
