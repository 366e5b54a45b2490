// @vitest-environment node
import { execFileSync } from 'node:child_process';
import { existsSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, expectTypeOf, it } from 'vitest';
import { invoke, invokeTolerant, listen } from './bridge';
import { cmd, commands, ev, events, upcomingCommands } from './commands';
import type { GameInfo, InstallEvent } from './library/types';

const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', '..');
const QUORIXCTL = path.join(process.env.QUORIX_BUILD_DIR ?? path.join(REPO, 'build'), 'quorixctl');

/** The names the back end registers, as `quorixctl commands` lists them. */
function registered(): string[] {
  if (!existsSync(QUORIXCTL)) {
    throw new Error(`${QUORIXCTL} is missing: build it (cmake --build build --target quorixctl), or name its folder in QUORIX_BUILD_DIR`);
  }
  return execFileSync(QUORIXCTL, ['commands'], { encoding: 'utf8', timeout: 30_000 }).split('\n').filter(Boolean);
}

describe('the command table', () => {
  it('names exactly the commands that the back end registers', () => {
    const names = registered();
    expect(Object.keys(commands).sort()).toEqual([...names].sort());
    expect(Object.keys(upcomingCommands).filter((name) => names.includes(name))).toEqual([]);
  });

  it('gives each command and event its own name', () => {
    expect(Object.entries(cmd).filter(([key, name]) => key !== name)).toEqual([]);
    expect(Object.keys(cmd).sort()).toEqual([...Object.keys(commands), ...Object.keys(upcomingCommands)].sort());
    expect(Object.keys(ev)).toEqual(Object.keys(events));
    expect(Object.keys(events)).toHaveLength(10);
  });

  it('types arguments, results and payloads by the name', () => {
    expectTypeOf(invoke<typeof cmd.check_folder_exists>).returns.resolves.toEqualTypeOf<boolean>();
    expectTypeOf(invoke<typeof cmd.list_installed_games>).returns.resolves.toEqualTypeOf<GameInfo[]>();
    expectTypeOf(invokeTolerant<typeof cmd.read_machine_token>).returns.resolves.toEqualTypeOf<string | null>();
    expectTypeOf(listen<typeof ev.install_event>).parameter(1).parameter(0).toHaveProperty('payload').toEqualTypeOf<InstallEvent>();

    // Never run: the type checker (npm run typecheck) refuses each of these calls.
    expectTypeOf(() => {
      // @ts-expect-error: the executable is missing
      void invoke(cmd.launch_software);
      // @ts-expect-error: a misspelt key
      void invoke(cmd.set_always_on_top, { enable: true });
      // @ts-expect-error: a command without arguments
      void invoke(cmd.get_machine_id, { id: 'x' });
      // @ts-expect-error: not a command of the back end
      void invoke('get_mouse_control_states');
      // @ts-expect-error: the result is a boolean
      void invoke(cmd.check_folder_exists, { path: '/' }).then((found: string) => found);
      // @ts-expect-error: not an event
      listen('install_events', () => {});
    }).toBeFunction();
  });
});
