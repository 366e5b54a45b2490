import { describe, expect, it } from 'vitest';
import { INVALID_GAME_ID, INVALID_LAUNCH_EXE, isValidGameId, isValidLaunchExe } from './gameId';
import { executablePath, gameFolderPath } from './paths';
import { computeStatus, type StatusCommands } from './status';

// Ids a hostile catalogue could send: each would put a path outside its own game folder
// (or the games folder itself) in front of remove_directory or launch_software.
const HOSTILE: [string, unknown][] = [
  ['empty', ''],
  ['this folder', '.'],
  ['the parent folder', '..'],
  ['a climb with a slash', '../../Roaming/Quorix'],
  ['a climb with a backslash', '..\\..\\Windows'],
  ['a sub-folder', 'games/other'],
  ['an absolute path', '/etc'],
  ['a drive', 'C:'],
  ['a drive-relative path', 'c:evil'],
  ['an alternate data stream', 'game:stream'],
  ['a NUL that ends the name early', 'neon-rally\u0000x'],
  ['not a string', 42],
];

const PLAIN = ['neon-rally', 'orbit_painter', '...', '.hidden', 'a b', 'Café', 'v1.2.0'];

// Executables a hostile manifest could name: each would start a program outside the game's folder.
const HOSTILE_EXES: [string, string][] = [
  ['empty', ''],
  ['a climb', '../../Windows/System32/cmd.exe'],
  ['a climb with backslashes', 'bin\\..\\..\\..\\x.exe'],
  ['an absolute path', '/bin/sh'],
  ['a drive', 'C:\\Windows\\notepad.exe'],
  ['a variable the back end expands', '%APPDATA%/x.exe'],
  ['an empty component', 'bin//start.sh'],
  ['a NUL', 'start.sh\u0000x'],
];

describe('launch executables', () => {
  it.each(HOSTILE_EXES)('refuses %s', (_, exe) => {
    expect(isValidLaunchExe(exe)).toBe(false);
    expect(() => executablePath('neon-rally', exe)).toThrow(INVALID_LAUNCH_EXE);
  });

  it.each(['bin/start.sh', 'Game.exe', 'bin\\Game.exe', '.bin/run'])('accepts %j', (exe) => {
    expect(executablePath('neon-rally', exe)).toBe(`%LOCALAPPDATA%/Quorix/Games/neon-rally/${exe}`);
  });
});

describe('game ids', () => {
  it.each(HOSTILE)('refuses %s', (_, id) => {
    expect(isValidGameId(id)).toBe(false);
  });

  it.each(PLAIN)('accepts %j', (id) => {
    expect(isValidGameId(id)).toBe(true);
    expect(gameFolderPath(id)).toBe(`%LOCALAPPDATA%/Quorix/Games/${id}`);
  });

  it.each(HOSTILE.filter((c): c is [string, string] => typeof c[1] === 'string'))('builds no path from %s', (_, id) => {
    expect(() => gameFolderPath(id)).toThrow(`${INVALID_GAME_ID} : ${id}`);
    expect(() => executablePath(id, 'bin/start.sh')).toThrow(INVALID_GAME_ID);
  });

  it.each(HOSTILE.filter((c): c is [string, string] => typeof c[1] === 'string'))('a card for %s is invalid without any command', async (_, id) => {
    const used: string[] = [];
    const commands: StatusCommands = {
      checkFolderExists: async () => (used.push('check'), true),
      readGameInfo: async () => (used.push('read'), null),
      writeGameInfo: async () => used.push('write'),
    };
    const manifest = { download_url: 'http://api.quorix.test/x.zip', version: '1.0.0', launch_exe: 'bin/start.sh' };
    expect(await computeStatus(id, manifest, undefined, commands)).toEqual({ kind: 'invalid' });
    expect(used).toEqual([]);
  });
});
