import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18n from 'i18next';
import { domAnimation, LazyMotion } from 'motion/react';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cmd, ev, type EventName } from '../commands';
import { en } from '../i18n/en';
import { installFakeShell } from '../testing/fakeShell';
import LibraryPage from './LibraryPage';

const API = 'http://api.quorix.test';
const COVER = `${API}/files/games/muralix/cover.svg`;
const muralix = {
  id: 'muralix',
  name: 'Muralix',
  current_version: '3.0.0',
  manifest_url: `${API}/api/games/muralix/manifest`,
  cover_url: COVER,
  is_published: true,
  created_at: '2025-01-01T00:00:00.000Z',
};
const manifest = { download_url: `${API}/files/muralix-3.0.0.zip`, version: '3.0.0', launch_exe: 'Muralix.exe' };

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
  delete window.quorix;
});

/** A machine with an empty games folder behind a desktop shell, and the API server's answers. */
function launcher(catalogue = [muralix], install: () => Promise<null> = async () => null) {
  let installed = false;
  const shell = installFakeShell({
    answers: {
      check_folder_exists: () => installed,
      read_game_info: () =>
        installed ? { game_id: 'muralix', name: 'Muralix', version: '3.0.0', launch_exe: 'Muralix.exe', cover_url: COVER } : null,
      write_game_info: () => null,
      list_installed_games: () => [],
      download_and_extract_zip: install,
      cancel_install: () => null,
      muralix_init_defaults: () => null,
    },
  });
  const requested: string[] = [];
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input) => {
    const url = String(input);
    requested.push(url);
    const data = url === `${API}/api/games` ? catalogue : url === `${API}/api/games/muralix/manifest` ? manifest : undefined;
    return new Response(JSON.stringify(data ? { success: true, data } : { success: false, error: 'Not found' }));
  });
  const emit = (event: EventName, payload: unknown) =>
    act(() => {
      shell.emit(event, payload);
    });
  return {
    calls: shell.calls,
    requested,
    emit,
    finishInstall: () => {
      installed = true;
    },
  };
}

function renderPage() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <LazyMotion features={domAnimation}>
        <LibraryPage />
      </LazyMotion>
    </QueryClientProvider>,
  );
}

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

describe('Library page', () => {
  it('installs with the manifest, follows its progress, and sets up Muralix before showing Play', async () => {
    const machine = launcher();
    renderPage();
    const card = await screen.findByRole('article', { name: 'Muralix' });
    fireEvent.click(await within(card).findByRole('button', { name: 'Install' }));

    const install = await waitFor(() => {
      const call = machine.calls.find(([name]) => name === cmd.download_and_extract_zip);
      if (!call) throw new Error('no install yet');
      return call[1];
    });
    expect(install).toEqual({
      id: 'muralix',
      url: manifest.download_url,
      filename: 'muralix.zip',
      extractPath: '%LOCALAPPDATA%/Quorix/Games/muralix',
      postInstallCmd: null,
      postInstallArgs: [],
      gameName: 'Muralix',
      gameVersion: '3.0.0',
      gameLaunchExe: 'Muralix.exe',
      gameCoverUrl: COVER,
    });

    const bar = () => within(card).getByRole('progressbar');
    for (let downloaded = 1; downloaded <= 300; downloaded++) {
      machine.emit(ev.download_progress, { id: 'muralix', downloaded, total: 1000, percent: Math.floor(downloaded / 10) });
    }
    await nextFrame();
    expect(bar().getAttribute('aria-valuenow')).toBe('30');
    expect(within(card).getByRole('button', { name: 'Downloading... 30%' })).toHaveProperty('disabled', true);

    machine.emit(ev.download_progress, { id: 'muralix', downloaded: 400, total: 1000, percent: 40 });
    machine.emit(ev.install_event, { id: 'muralix', status: 'installing', message: 'Extraction en cours…' });
    await nextFrame();
    expect(within(card).getByRole('button', { name: 'Installing...' })).toBeTruthy();

    machine.finishInstall();
    const before = machine.calls.length;
    machine.emit(ev.install_event, { id: 'muralix', status: 'done', message: null });
    await within(card).findByRole('button', { name: 'Play' });
    // The running-programs poll (every 2 s) may fall in between on a slow machine.
    const afterDone = machine.calls.slice(before).map(([name]) => name).filter((name) => name !== cmd.running_programs);
    expect(afterDone).toEqual([cmd.muralix_init_defaults, cmd.check_folder_exists, cmd.read_game_info, cmd.check_folder_exists]);
    expect(machine.calls[before]?.[1]).toEqual({ gameId: 'muralix' });
  });

  it.each(['..', '../../Roaming/Quorix', 'C:'])('shows the catalogue entry %j as invalid and never acts on it', async (id) => {
    const machine = launcher([muralix, { ...muralix, id, name: 'Hostile' }]);
    renderPage();
    await within(await screen.findByRole('article', { name: 'Muralix' })).findByRole('button', { name: 'Install' });
    const card = screen.getByRole('article', { name: 'Hostile' });
    expect(within(card).getByRole('button', { name: 'Invalid game' })).toHaveProperty('disabled', true);
    expect(within(card).getByRole('alert').textContent).toBe(en.library.invalid_id_reason);
    expect(within(card).queryByRole('button', { name: 'Uninstall' })).toBeNull();
    expect(within(card).queryByRole('button', { name: 'Choose a version' })).toBeNull();
    fireEvent.click(card);
    expect(machine.calls.filter(([, args]) => JSON.stringify(args).includes(JSON.stringify(id).slice(1, -1)))).toEqual([]);
    expect(machine.requested.filter((url) => url !== `${API}/api/games` && !url.startsWith(`${API}/api/games/muralix/`))).toEqual([]);
  });

  it.each([
    ['taken out of the queue', "Installation retirée de la file d'attente", false],
    ['cancelled from its card while downloading', 'cancelled', true],
  ])('puts a card %s back as it was, with no error', async (_case, answer, running) => {
    let reject: (error: string) => void = () => undefined;
    const machine = launcher([muralix], () => new Promise<null>((_, no) => (reject = no)));
    renderPage();
    const card = await screen.findByRole('article', { name: 'Muralix' });
    fireEvent.click(await within(card).findByRole('button', { name: 'Install' }));
    await within(card).findByRole('button', { name: 'Waiting' });
    expect(within(card).queryByRole('progressbar')).toBeNull();
    if (running) {
      machine.emit(ev.install_event, { id: 'muralix', status: 'downloading', message: null });
      fireEvent.click(await within(card).findByRole('button', { name: 'Cancel download' }));
      await waitFor(() => expect(machine.calls.filter(([name]) => name === cmd.cancel_install)).toEqual([[cmd.cancel_install, { id: 'muralix' }]]));
    }
    act(() => reject(answer));
    await within(card).findByRole('button', { name: 'Install' });
    expect(within(card).queryByRole('alert')).toBeNull();
  });
});
