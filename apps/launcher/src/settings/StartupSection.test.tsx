import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { cmd } from '../commands';
import { useSessionStore } from '../stores/sessionStore';
import { installFakeShell } from '../testing/fakeShell';
import { StartupSection } from './StartupSection';
import { startTexts } from '../testing/texts';

beforeAll(() => startTexts('fr'));

afterEach(() => {
  cleanup();
  delete window.quorix;
  useSessionStore.setState({ kioskOnStartup: false });
});

/** Each option: its switch, its getter and setter, and the value a machine with the flag set the other way answers. */
const OPTIONS = [
  ['Lancer avec Windows', cmd.get_windows_startup, cmd.set_windows_startup, false],
  ['Mode kiosk au démarrage', cmd.get_kiosk_on_startup, cmd.set_kiosk_on_startup, false],
  ['Lancer SteamVR au démarrage', cmd.get_steamvr_on_startup, cmd.set_steamvr_on_startup, true],
  ['Lancer SteamVR caché', cmd.steamvr_hidden_on_startup, cmd.set_steamvr_hidden_on_startup, false],
  ['Lancer DNP Hot Folder au demarrage', cmd.get_dnp_hot_folder_on_startup, cmd.set_dnp_hot_folder_on_startup, true],
  ['Activer le contrôle souris au démarrage', cmd.get_mouse_control_on_startup, cmd.set_mouse_control_on_startup, false],
] as const;

const checked = (label: string) => screen.getByRole('switch', { name: label }).getAttribute('aria-checked');

/** A machine whose flags are all the opposite of the defaults, and whose setters succeed unless named in `failing`. */
function machine(failing: readonly string[] = []) {
  const answers: Record<string, (args: unknown) => unknown> = {};
  for (const [, get, set, initial] of OPTIONS) {
    answers[get] = () => !initial;
    answers[set] = () => {
      if (failing.includes(set)) throw 'Accès refusé';
      return null;
    };
  }
  return installFakeShell({ answers });
}

describe('start-up switches', () => {
  it.each(OPTIONS)('%s shows what %s answers and changes only through %s', async (label, _get, set, initial) => {
    const shell = machine();
    render(<StartupSection />);
    await waitFor(() => expect(checked(label)).toBe(String(!initial)));
    fireEvent.click(screen.getByRole('switch', { name: label }));
    await waitFor(() => expect(checked(label)).toBe(String(initial)));
    expect(shell.calls.filter(([name]) => name === set)).toEqual([[set, { enabled: initial }]]);
  });

  it('keeps a switch where it was when its setter fails, and only that one', async () => {
    const shell = machine([cmd.set_steamvr_on_startup]);
    render(<StartupSection />);
    await waitFor(() => expect(checked('Lancer SteamVR au démarrage')).toBe('false'));
    fireEvent.click(screen.getByRole('switch', { name: 'Lancer SteamVR au démarrage' }));
    fireEvent.click(screen.getByRole('switch', { name: 'Lancer SteamVR caché' }));
    await waitFor(() => expect(checked('Lancer SteamVR caché')).toBe('false'));
    expect(shell.called(cmd.set_steamvr_on_startup)).toBe(1);
    expect(checked('Lancer SteamVR au démarrage')).toBe('false');
  });

  it('shows the defaults when the back end cannot answer: SteamVR and DNP Hot Folder on, the rest off', async () => {
    const shell = installFakeShell();
    render(<StartupSection />);
    await waitFor(() => expect(shell.calls).toHaveLength(OPTIONS.length));
    expect(OPTIONS.map(([label]) => checked(label))).toEqual(['false', 'false', 'true', 'false', 'true', 'false']);
  });

  it.each([
    ['stored', [], false],
    ['refused', [cmd.set_kiosk_on_startup], true],
  ] as const)('tells the store of the kiosk option only once it is %s', async (_, failing, mirrored) => {
    const shell = machine(failing);
    useSessionStore.setState({ kioskOnStartup: true });
    render(<StartupSection />);
    await waitFor(() => expect(checked('Mode kiosk au démarrage')).toBe('true'));
    fireEvent.click(screen.getByRole('switch', { name: 'Mode kiosk au démarrage' }));
    await waitFor(() => expect(shell.called(cmd.set_kiosk_on_startup)).toBe(1));
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(useSessionStore.getState().kioskOnStartup).toBe(mirrored);
    expect(checked('Mode kiosk au démarrage')).toBe(String(mirrored));
  });
});
