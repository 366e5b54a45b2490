import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import i18n from 'i18next';
import { domAnimation, LazyMotion } from 'motion/react';
import { initReactI18next } from 'react-i18next';
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { en } from '../i18n/en';
import { GameCard } from './GameCard';
import type { CardStatus, Game } from './types';

const API = 'http://api.quorix.test';
const HOSTILE_NOTES = 'Faster start.\n<img src=x onerror="window.__pwned=1"><b>bold</b>';
const game: Game = {
  id: 'neon-rally',
  name: 'Neon Rally',
  current_version: '1.10.0',
  manifest_url: `${API}/api/games/neon-rally/manifest`,
  cover_url: '',
  is_published: true,
  created_at: '2025-01-01T00:00:00.000Z',
};
const VERSIONS = { versions: ['1.2.0', '1.9.0', '1.10.0'], current: '1.10.0', notes: { '1.2.0': HOSTILE_NOTES } };

beforeAll(async () => {
  await i18n.use(initReactI18next).init({ lng: 'en', resources: { en: { translation: en } } });
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function renderCard(localVersion = '1.9.0', kind: CardStatus['kind'] = 'installed', running = false) {
  vi.spyOn(globalThis, 'fetch').mockImplementation(async (input) => {
    const ok = String(input) === `${API}/api/games/neon-rally/versions`;
    return new Response(JSON.stringify(ok ? { success: true, data: VERSIONS } : { success: false, error: 'Not found' }));
  });
  const onInstallVersion = vi.fn();
  const onLaunch = vi.fn();
  const status: CardStatus = { kind, localVersion, launchExe: 'bin/start.sh' };
  render(
    <QueryClientProvider client={new QueryClient({ defaultOptions: { queries: { retry: false } } })}>
      <LazyMotion features={domAnimation}>
        <GameCard
          game={game}
          status={status}
          manifest={{ download_url: `${API}/x.zip`, version: '1.10.0', launch_exe: 'bin/start.sh' }}
          offline={false}
          launching={false}
          running={running}
          onInstall={vi.fn()}
          onInstallVersion={onInstallVersion}
          onLaunch={onLaunch}
          onUninstall={vi.fn()}
          onCancel={vi.fn()}
        />
      </LazyMotion>
    </QueryClientProvider>,
  );
  return {
    get button() {
      return screen.getByRole('button', { name: 'Choose a version' });
    },
    onInstallVersion,
    onLaunch,
  };
}

const focusedName = () => document.activeElement?.textContent;
const key = (k: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key: k });

describe('the version menu from the keyboard', () => {
  it.each<[string, string]>([
    ['Enter', 'v1.2.0'],
    [' ', 'v1.2.0'],
    ['ArrowDown', 'v1.2.0'],
    ['ArrowUp', 'v1.10.0'],
  ])('%j on the button opens the menu on %s', async (opener, first) => {
    const { button } = renderCard();
    button.focus();
    key(opener);
    expect(button.getAttribute('aria-expanded')).toBe('true');
    await waitFor(() => expect(document.activeElement?.getAttribute('role')).toBe('menuitem'));
    expect(focusedName()).toMatch(new RegExp(`^${first.replace(/\./g, '\\.')}`));
  });

  it('moves with the arrows, Home and End, wrapping at both ends, and Escape gives the focus back', async () => {
    const { button } = renderCard();
    button.focus();
    key('ArrowDown');
    await waitFor(() => expect(focusedName()).toMatch(/^v1\.2\.0/));
    const path: string[] = [];
    for (const k of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowUp', 'End', 'Home', 'ArrowUp']) {
      key(k);
      path.push(focusedName()?.match(/^v[\d.]+/)?.[0] ?? '');
    }
    expect(path).toEqual(['v1.9.0', 'v1.10.0', 'v1.2.0', 'v1.10.0', 'v1.10.0', 'v1.2.0', 'v1.10.0']);
    key('Escape');
    expect(screen.queryByRole('menu')).toBeNull();
    expect(document.activeElement).toBe(button);
    expect(button.getAttribute('aria-expanded')).toBe('false');
  });

  it('names each entry by its version and describes it by its release notes, shown as text', async () => {
    const { button } = renderCard();
    fireEvent.click(button);
    const entry = await screen.findByRole('menuitem', { name: /^v1\.2\.0/ });
    expect(entry.getAttribute('aria-describedby')).toBeTruthy();
    // Named by everything it shows, its notes included, as a voice command names it.
    expect(screen.getByRole('menuitem', { name: /^v1\.2\.0\s*Faster start\.\s+<img src=x/ })).toBe(entry);
    expect(document.getElementById(entry.getAttribute('aria-describedby')!)?.textContent).toBe(HOSTILE_NOTES);
    expect(screen.getByRole('menuitem', { name: /^v1\.9\.0/ }).getAttribute('aria-describedby')).toBeNull();
    expect(document.querySelector('img, b')).toBeNull();
  });
});

describe('choosing a version', () => {
  it.each<[string, string, boolean]>([
    ['v1.2.0', '1.2.0', true],
    ['v1.10.0', '1.10.0', false],
    ['v1.9.0', '1.9.0', false],
  ])('choosing %s over the installed 1.9.0 asks first: %s', async (label, version, asks) => {
    const { button, onInstallVersion } = renderCard();
    fireEvent.click(button);
    fireEvent.click(await screen.findByRole('menuitem', { name: new RegExp(`^${label.replace(/\./g, '\\.')}`) }));
    if (!asks) {
      expect(onInstallVersion).toHaveBeenCalledWith(game, version);
      expect(screen.queryByRole('alertdialog')).toBeNull();
      return;
    }
    const dialog = await screen.findByRole('alertdialog', { name: `Install the older version v${version}?` });
    expect(onInstallVersion).not.toHaveBeenCalled();
    expect(within(dialog).getByText('Version v1.9.0 is installed. It will be replaced by v1.2.0, an older version.')).toBeTruthy();
    expect(within(dialog).getByRole('region', { name: 'Release notes' }).textContent).toContain(HOSTILE_NOTES);
    expect(document.querySelector('img, b')).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: `Install v${version}` }));
    expect(onInstallVersion).toHaveBeenCalledExactlyOnceWith(game, version);
  });

  it('a downgrade cancelled with Escape installs nothing', async () => {
    const { button, onInstallVersion } = renderCard();
    fireEvent.click(button);
    fireEvent.click(await screen.findByRole('menuitem', { name: /^v1\.2\.0/ }));
    await screen.findByRole('alertdialog');
    await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
    fireEvent.keyDown(window, { key: 'Escape' });
    await waitFor(() => expect(screen.queryByRole('alertdialog')).toBeNull());
    expect(onInstallVersion).not.toHaveBeenCalled();
  });
});

describe('an installed version older than the server one', () => {
  it.each<[CardStatus['kind'], boolean, boolean]>([
    ['update_available', false, true],
    ['update_available', true, false],
    ['installed', false, false],
  ])('a %s card (running: %s) offers to play the installed version: %s', (kind, running, offered) => {
    const { onLaunch } = renderCard('1.2.0', kind, running);
    const play = screen.queryByRole('button', { name: 'Play the installed v1.2.0' });
    expect(play !== null).toBe(offered);
    if (!play) return;
    fireEvent.click(play);
    expect(onLaunch).toHaveBeenCalledExactlyOnceWith(game, 'bin/start.sh');
  });
});
