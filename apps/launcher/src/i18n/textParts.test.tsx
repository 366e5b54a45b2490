import { cleanup, render } from '@testing-library/react';
import { MemoryRouter } from 'react-router-dom';
import { afterEach, describe, expect, it, vi } from 'vitest';
import LoginPage from '../pages/LoginPage';
import RegisterPage from '../pages/RegisterPage';
import { enSignIn } from './en.signIn';
import { en, enPages } from './en';
import { frSignIn } from './fr.signIn';
import { frPages } from './fr';
import i18n, { initI18n, loadTexts } from './index';
import type { Table } from './table';

vi.mock('../session/useSession', () => ({ useSession: () => ({ login: vi.fn(), register: vi.fn() }) }));

afterEach(cleanup);

/** Every key of a table, as the dotted paths the pages ask for. */
function keys(table: Table, prefix = ''): string[] {
  return Object.entries(table).flatMap(([key, value]) =>
    typeof value === 'string' ? [`${prefix}${key}`] : keys(value, `${prefix}${key}.`),
  );
}

/** What a reader would see of the page that looks like a key instead of a text. */
function keysShown(root: HTMLElement): string[] {
  const looksLikeKey = /^[a-z_]+(\.[a-z0-9_]+)+$/;
  const shown = [...root.querySelectorAll('*')].flatMap((node) => [
    ...[...node.childNodes].filter((child) => child.nodeType === Node.TEXT_NODE).map((child) => child.textContent ?? ''),
    ...['placeholder', 'aria-label', 'title'].map((name) => node.getAttribute(name) ?? ''),
  ]);
  return shown.map((text) => text.trim()).filter((text) => looksLikeKey.test(text));
}

function renderPage(Page: () => React.JSX.Element) {
  return render(
    <MemoryRouter>
      <Page />
    </MemoryRouter>,
  ).container;
}

describe('the texts in two parts', () => {
  it('split the one table without losing, adding or sharing a key, in both languages', () => {
    const signIn = keys(enSignIn);
    const pages = keys(enPages);
    expect(signIn.filter((key) => pages.includes(key))).toEqual([]);
    expect(keys(en).sort()).toEqual([...signIn, ...pages].sort());
    expect(keys(frSignIn).sort()).toEqual([...signIn].sort());
    expect(keys(frPages).sort()).toEqual([...pages].sort());
    expect(signIn).toEqual(expect.arrayContaining(['auth.login.subtitle', 'shell.window.close', 'settings.language']));
  });

  it('a key shown in place of a text is seen, in a text or in an attribute', () => {
    const { container } = render(<p title="auth.login.subtitle">library.title <b>Quorix</b></p>);
    expect(keysShown(container)).toEqual(['library.title', 'auth.login.subtitle']);
  });

  it('the first page holds the sign-in texts only, and the sign-in pages need no other', async () => {
    window.history.replaceState(null, '', '/login?lng=fr');
    await initI18n();
    expect(i18n.t('auth.login.subtitle')).toBe('Connectez-vous à votre compte');
    expect(i18n.t('settings.french')).toBe('Français');
    expect(i18n.exists('library.title')).toBe(false);
    for (const Page of [LoginPage, RegisterPage]) {
      const page = renderPage(Page);
      expect(page.textContent).toContain('Quorix');
      expect(keysShown(page)).toEqual([]);
      cleanup();
    }
  });

  it('the frame brings the other texts, also in a language chosen while they load', async () => {
    // The frame asks for its texts while English is still loading: English must arrive with them.
    const switching = i18n.changeLanguage('en');
    await Promise.all([switching, loadTexts('pages')]);
    expect(i18n.language).toBe('en');
    expect(i18n.t('library.title')).toBe('My Library');
    expect(i18n.t('auth.login.subtitle')).toBe('Log in to your account');
    expect(i18n.getFixedT('fr')('library.title')).toBe('Ma Bibliothèque');
    expect(i18n.getFixedT('fr')('settings.title')).toBe('Paramètres');
    for (const Page of [LoginPage, RegisterPage]) {
      expect(keysShown(renderPage(Page))).toEqual([]);
      cleanup();
    }
  });
});
